#include "ListingDocument.h"

#include "QorxError.h"
#include "TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace qorx;

// Under the console test main there is no GUI application to lay out a PDF with.
TEST(ListingDocumentWithoutGui, PdfFailsCleanlyAndLeavesNoFile)
{
    test::TempDir temp;
    const host::ListingDocument document(QStringLiteral("<font Color=teal>x</font>\r\n"),
                                         QStringLiteral("Rules of x"));
    try {
        document.writePdf(temp.file(QStringLiteral("x.pdf")));
        FAIL() << "no error";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("PDF output needs a GUI application object"));
    }
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList());
}
