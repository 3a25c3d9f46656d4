// Typing into the syntax text box and colouring all of it, at 200 and at 20,000 lines, on the
// offscreen platform. A typed character must cost at 20,000 lines at most twice what it costs at
// 200 (the change handling finds its lines through the document's blocks), and a full recolour
// may grow at most linearly (20,000 lines at most 150 times 200 lines).
//
//   build/bin/bench_syntaxtextbox [REPETITIONS]
#include "Qorx21SyntTextBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <vector>

using qorx::textbox::Qorx21SyntTextBox;

namespace {

// The first line is the widest, as a header comment often is: QPlainTextEdit measures every line
// again whenever its widest line gets shorter, which would be timed along with the box otherwise.
QString ruleText(int lines)
{
    const QString line = QStringLiteral("\tif tcibd001.pric(2) > 0 then var.x = Mid(\"a, b\", 1) | note");
    QStringList all{QStringLiteral("| ") + QString(300, QLatin1Char('='))};
    for (int i = 1; i < lines; ++i)
        all << line;
    return all.join(QStringLiteral("\r\n"));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Microseconds per typed character (a letter, then Backspace to take it back), caret mid-text.
double typing(Qorx21SyntTextBox& box, int lines, int repetitions)
{
    box.setText(ruleText(lines));
    QTextCursor c = box.rtb()->textCursor();
    c.setPosition(box.rtb()->document()->findBlockByNumber(lines / 2).position() + 20);
    box.rtb()->setTextCursor(c);
    std::vector<double> samples;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(box.rtb(), Qt::Key_X);
        QTest::keyClick(box.rtb(), Qt::Key_Backspace);
        samples.push_back(double(t.nsecsElapsed()) / 2000.0);
    }
    return median(samples);
}

// Milliseconds for setting the text, which colours all of it from scratch (HighlightRefresh on
// uncoloured text), and for a HighlightRefresh of text already coloured.
struct RefreshTimes
{
    double fromScratch;
    double again;
};

RefreshTimes refresh(Qorx21SyntTextBox& box, int lines, int repetitions)
{
    const QString text = ruleText(lines);
    std::vector<double> scratch, again;
    for (int i = 0; i < std::max(3, repetitions / 20); ++i) {
        box.setText(QString());
        QElapsedTimer t;
        t.start();
        box.setText(text);
        scratch.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        box.HighlightRefresh();
        again.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return {median(scratch), median(again)};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(5, atoi(argv[1])) : 200;
    Qorx21SyntTextBox box;
    box.resize(800, 400);
    box.show();
    box.activateWindow();
    if (!QTest::qWaitForWindowActive(&box))
        std::fprintf(stderr, "window not active; key events may not arrive\n");
    box.setFocus();

    const double typeSmall = typing(box, 200, repetitions);
    const double typeLarge = typing(box, 20000, repetitions);
    const RefreshTimes refreshSmall = refresh(box, 200, repetitions);
    const RefreshTimes refreshLarge = refresh(box, 20000, repetitions);
    const double typeRatio = typeLarge / typeSmall;
    const double scratchRatio = refreshLarge.fromScratch / refreshSmall.fromScratch;
    const double againRatio = refreshLarge.again / refreshSmall.again;
    std::printf("typed character:            200 lines %8.1f us   20000 lines %8.1f us   ratio %5.2f (limit 2)\n",
                typeSmall, typeLarge, typeRatio);
    std::printf("Text set, coloured anew:    200 lines %8.2f ms   20000 lines %8.2f ms   ratio %5.1f (limit 150)\n",
                refreshSmall.fromScratch, refreshLarge.fromScratch, scratchRatio);
    std::printf("HighlightRefresh, coloured: 200 lines %8.2f ms   20000 lines %8.2f ms   ratio %5.1f (limit 150)\n",
                refreshSmall.again, refreshLarge.again, againRatio);
    return typeRatio <= 2.0 && scratchRatio <= 150.0 && againRatio <= 150.0 ? 0 : 1;
}
