#pragma once

// The rule dialog: one rule text to read (and change) in a box of its own, OK and Cancel.

#include <QDialog>

class QPlainTextEdit;

namespace qorx::recoding {

class FrmDetail : public QDialog
{
    Q_OBJECT
public:
    explicit FrmDetail(const QString& ruleDetailText, QWidget* parent = nullptr);

    // The text as the box holds it. The box keeps line breaks as LF: a text left as it was comes
    // back exactly as given, and a changed one with CR LF line breaks, as rules store them.
    QString text() const;

private:
    QString m_original;
    QPlainTextEdit* m_detail;
};

} // namespace qorx::recoding
