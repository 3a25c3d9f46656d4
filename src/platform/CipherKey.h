#pragma once

#include <QByteArray>

namespace qorx::cipherkey {

// The key both ciphers share: the password cipher (stored passwords) and the file cipher (the
// legacy generators' documents). Every program that reads or writes the same repository or
// documents must use the same key, so it is one setting read in one place.

// Where the key comes from: $QORX_CIPHER_KEY when set and not empty, else the built-in key.
inline constexpr const char* KeyVariable = "QORX_CIPHER_KEY";
inline constexpr const char* DefaultKey = "WIMPELTORQUAN";
// The key material (key + a 10-byte salt) is indexed by an 8-bit counter.
inline constexpr int MaxKeyLength = 255 - 10;

// The key the settings give; throws QorxError 5 (source "CryptPassword") when the setting holds a
// character outside Latin-1 or is longer than MaxKeyLength.
QByteArray configuredKey();

} // namespace qorx::cipherkey
