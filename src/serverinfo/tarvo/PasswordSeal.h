#pragma once

#include <QString>

namespace qorx::tarvo {

// The password seal of the target ERP client: the client configuration file carries the password
// only sealed ("password64=" + seal), and the client unseals it to log on. A seal is the salted
// password cipher under a key of its own, base64-encoded, so a file never holds the plain text.
// The key comes from $QORX_SEAL_KEY when set, else the built-in one; the client and every program
// that writes configuration files must use the same key.
inline constexpr const char* SealKeyVariable = "QORX_SEAL_KEY";

// Seals `plain` (at most 127 Latin-1 characters). Throws QorxError 5 or 6 when it cannot.
QString sealPassword(const QString& plain);
// The plain password of a seal; throws QorxError 5 when `sealed` is no seal of this key.
QString unsealPassword(const QString& sealed);

// The library function as the client components offer it: `systemFolder` is accepted and not used;
// `sealed` receives the seal, or stays empty when the password cannot be sealed. Returns 0 on
// success, else the error number.
int tarvo_encrypt_redirect(const QString& systemFolder, const QString& plain, QString& sealed);

} // namespace qorx::tarvo
