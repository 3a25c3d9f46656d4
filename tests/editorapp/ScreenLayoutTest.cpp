// How qorx-editor's windows use the room they are given: the editor's pages and the browsers at
// their designed size and at 1500x950, with a 1,000-rule object; each size pictured in
// build/screenshots.

#include "BrowserWindow.h"
#include "EditorSession.h"
#include "MappingEditorWindow.h"
#include "ScriptedPrompter.h"

#include "BrowserDefinition.h"
#include "BrowserImages.h"
#include "BrowserView.h"
#include "Clock.h"
#include "ComponentRegistry.h"
#include "FrmTxtDoc.h"
#include "FunctionControl.h"
#include "RepositoryFixture.h"
#include "ShowMapObjectCtl.h"
#include "TestRepository.h"
#include "ctlMappingControl.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

using namespace qorx;
using test::fixture::insertRow;

namespace {

// Opens the editor, the browser and the target table dialog and measures their live widgets:
// sizes, gaps, caption widths, row heights, icons and the dates they show. The fixture fills a
// repository before a test opens its windows; a session made from command line arguments then goes
// to the window together with the fixture's scripted prompter and error stream. Tests find widgets
// by object name and let pending events run after a change, because layouts settle there and
// measures taken earlier would be stale. Pictures are mostly named after the window's size, so one
// test can save several.
constexpr QSize Large(1500, 950);

class ScreenLayoutTest : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        test::RepositoryTest::SetUp();
        // A skip in the base class returns from the base's SetUp only, so this one has to leave by
        // itself before it touches the connection.
        if (IsSkipped())
            return;
        test::fixture::buildRepositoryFixture(connection());
        // Profile 2 is the one session() opens. DateColumnsShowOneFormAfterACheckIn writes Y here
        // instead, before it triggers Check Out and Check In.
        connection().exec(QStringLiteral("update zqmap100 set scme = ? where mprf = ?"), {QStringLiteral("N"), 2});
    }
    editorapp::EditorSession session() const
    {
        QStringList args{QStringLiteral("--profile"), QStringLiteral("2"), QStringLiteral("--user"),
                         QStringLiteral("admin"), QStringLiteral("--repo"), repoString()};
        return editorapp::openSession(args);
    }
    // Gives tcibd001 `count` more fields in the dictionary, each with a rule in dump 1.
    void addRules(int count)
    {
        // The values that identify tcibd001 in profile CustomerProfile; they are put in front of
        // every rule row below.
        const QVariantList key{test::fixture::CustomerProfile, test::fixture::Version, test::fixture::Release,
                               test::fixture::Customer, QStringLiteral("tc"), QStringLiteral("ibd"), QStringLiteral("001")};
        for (int i = 0; i < count; ++i) {
            // Padded with zeros to four digits, so i = 7 gives f0007 and the names sort in the
            // order of their numbers up to f9999.
            const QString field = QStringLiteral("f%1").arg(i, 4, 10, QLatin1Char('0'));
            insertRow(connection(), QStringLiteral("zqddi150"),
                      {test::fixture::TargetApplication, "tc", "ibd", "001", field, 100 + i, "N", "tcdsca", 0, "N",
                       QVariant(), QVariant(), QVariant(), QStringLiteral("Field %1").arg(i)});
            // The rule carries the same field name as the dictionary row just inserted, which is
            // what ties the two together.
            insertRow(connection(), QStringLiteral("zqmap140"),
                      key + QVariantList{1, field, QStringLiteral("tcibd001.dsca"), 0, "A", QVariant()});
        }
    }
    // Reads the object through the component registered under the reader's name and hands the
    // resulting XML to a new window. The reader's properties have to be set before GetMOXML, which
    // takes no arguments and depends on them. The window works with the fixture's prompter and
    // error stream, so it must be destroyed before the fixture is; the tests hold it in a local
    // variable.
    std::unique_ptr<editorapp::MappingEditorWindow> editor(const char* object)
    {
        const editorapp::EditorSession s = session();
        auto reader = ComponentRegistry::instance().create(QStringLiteral("ZelkMappingObjects.MappingObject"));
        late::setProperty(reader.get(), QStringLiteral("ConnectionString"), s.repo);
        late::setProperty(reader.get(), QStringLiteral("MOProfile"), 2);
        late::setProperty(reader.get(), QStringLiteral("MOName"), QString::fromLatin1(object));
        late::setProperty(reader.get(), QStringLiteral("User"), s.user);
        late::setProperty(reader.get(), QStringLiteral("MOEditMode"), 1);
        // An ASSERT cannot be used in a function that returns a value, so a failed read is
        // reported here and the function goes on.
        EXPECT_TRUE(late::call(reader.get(), QStringLiteral("GetMOXML")).toBool());
        auto w = std::make_unique<editorapp::MappingEditorWindow>(
            s, QString::fromLatin1(object), late::property(reader.get(), QStringLiteral("MOXML")).toString(), false,
            prompter, errors);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // Resizing a window lays out its children through events; running them here means that callers
    // can measure straight after the call.
    static void resizeTo(QWidget* window, QSize size)
    {
        window->resize(size);
        QApplication::processEvents();
    }
    static QString screenshot(const QString& name)
    {
        // Saving a picture does not create its directory. mkpath succeeds when the directory is
        // already there, so every call may ask for it.
        QDir().mkpath(QStringLiteral(QORX_SCREENSHOT_DIR));
        return QStringLiteral(QORX_SCREENSHOT_DIR) + QLatin1Char('/') + name;
    }
    static QString sizeName(const QWidget* w) { return QStringLiteral("%1x%2").arg(w->width()).arg(w->height()); }

    test::ScriptedPrompter prompter;
    QString errorText;
    // Writes into errorText, so it is declared after it: members are built in this order and
    // destroyed in reverse, and the stream never outlives its string.
    QTextStream errors{&errorText};
};

// Searches the whole subtree for a widget of the given type and object name. A missing one is
// reported under its name, but the caller still gets null and is not stopped.
template <typename T = QWidget>
T* child(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The bottom edge of a child within the control, in the control's pixels.
int bottomIn(QWidget* control, QWidget* w)
{
    // The point at y = height lies just below the last pixel row, so a child that reaches the
    // bottom edge gives exactly the control's height.
    return w->mapTo(control, QPoint(0, w->height())).y();
}

struct PageCase
{
    const char* name;
    // Index of the page in MainTab.
    int page;
    const char* pane;   // a pane that must take the extra height
    const char* lowest; // the lowest element of the page, which must follow the bottom edge
};

TEST_P(ScreenLayoutTest, EditorPanesTakeTheRoomOfALargerWindow)
{
    const PageCase cases[] = {
        {"condition", 0, "txtMainQuery", "CmdFunction"},
        {"condition", 0, "txtPreCondition", "cmdBuildMQ"},
        {"rules", 1, "RulesGrid", "Details"},
        {"rules", 1, "lstTargetFields", "Details"},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.pane);
        // A window of its own for each case, so that the first measures are those of the designed
        // size and not of an earlier enlargement.
        auto w = editor("tdsls400");
        mapeditor::ctlMappingControl* control = w->control();
        child<QTabWidget>(control, "MainTab")->setCurrentIndex(c.page);
        QApplication::processEvents();
        QWidget* pane = child(control, c.pane);
        QWidget* lowest = child(control, c.lowest);
        const int designedHeight = pane->height();
        // The room left below the lowest element at the designed size. With a control 600 high and
        // the element ending at 590 the gap is 10, and the large window may then leave no more
        // than 12.
        const int designedGap = control->height() - bottomIn(control, lowest);
        EXPECT_TRUE(w->grab().save(screenshot(QStringLiteral("editor-%1-%2.png").arg(c.name, sizeName(w.get())))));

        resizeTo(w.get(), Large);
        // Shows that the resize has reached the control: of the 950 pixels fewer than 150 may go
        // to the window's other parts.
        EXPECT_GT(control->height(), 800);
        // A pane that keeps its height, or gains a few pixels while the rest goes elsewhere, fails
        // here.
        EXPECT_GT(pane->height(), designedHeight + 100);
        // The lower part of the window is covered by the page, not left empty.
        EXPECT_LE(control->height() - bottomIn(control, lowest), designedGap + 2);
        EXPECT_TRUE(w->grab().save(screenshot(QStringLiteral("editor-%1-%2.png").arg(c.name, sizeName(w.get())))));
    }
}

TEST_P(ScreenLayoutTest, ThousandRulesFillTheGridOfALargeWindow)
{
    // The rules have to be stored before the window opens, because editor() reads the object once
    // and passes the window its XML.
    addRules(1000);
    auto w = editor("tcibd001");
    resizeTo(w.get(), Large);
    mapeditor::ctlMappingControl* control = w->control();
    child<QTabWidget>(control, "MainTab")->setCurrentIndex(1);
    QApplication::processEvents();
    auto* grid = child<QTableWidget>(control, "RulesGrid");
    // Stops the test on a short grid: without a first row its height would be 0 and the division
    // below would fail.
    ASSERT_GE(grid->rowCount(), 1000);
    // Counts whole rows and takes the first row's height for all of them: a viewport of 400 pixels
    // with rows of 30 shows 13.
    const int rowsShown = grid->viewport()->height() / grid->rowHeight(0);
    EXPECT_GE(rowsShown, 12) << "the grid shows " << rowsShown << " rules";
    QWidget* details = child(control, "Details");
    // The lowest element must end in the last tenth of the control; a control 900 high needs its
    // bottom edge at 810 or below.
    EXPECT_GE(bottomIn(control, details), control->height() * 9 / 10);
    EXPECT_TRUE(w->grab().save(screenshot(QStringLiteral("editor-rules-1000-%1.png").arg(sizeName(w.get())))));
}

TEST_P(ScreenLayoutTest, BrowserListsReachTheBottomAtEverySize)
{
    editorapp::BrowserWindow w(session(), false, prompter, errors);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The window's own size is copied into the list before the loop starts, so the first pass
    // measures the size it opened with although the second changes it.
    for (QSize size : {w.size(), Large}) {
        resizeTo(&w, size);
        // The two controls have classes of their own; the casts give the list one element type.
        for (browsers::BrowserControl* c : {static_cast<browsers::BrowserControl*>(w.objects()),
                                            static_cast<browsers::BrowserControl*>(w.functions())}) {
            // The control has to be the current tab before it is measured, since a page that is
            // not shown may not have been laid out.
            w.tabs()->setCurrentWidget(c);
            QApplication::processEvents();
            // Both controls have a list of this name, so the search starts at the control and not
            // at the window.
            QWidget* list = child(c, "LstMapObject");
            EXPECT_EQ(list->width(), c->width());
            // Exact on purpose: the list has to touch the control's edge, without a margin.
            EXPECT_EQ(bottomIn(c, list), c->height());
            EXPECT_GT(list->height(), c->height() * 3 / 4);
            const bool objects = c == w.objects();
            EXPECT_TRUE(w.grab().save(screenshot(
                QStringLiteral("browser-%1-%2.png").arg(objects ? QStringLiteral("objects") : QStringLiteral("functions"),
                                                        sizeName(&w)))));
        }
    }
}

// Every shown button and label is at least as wide as its caption, no two buttons overlap, and
// every shown column of a list is as wide as its header and its entries.
void expectWholeTexts(QWidget* root, const char* where)
{
    SCOPED_TRACE(where);
    QList<QPushButton*> buttons;
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->isVisible()) {
            // Only shown buttons are kept for the overlap check below; pages and panels that are
            // hidden may occupy the same place.
            buttons << b;
            // The flag measures the caption as it is drawn, without the ampersand of its access
            // key: "&Guess" counts as "Guess".
            EXPECT_GE(b->width(), b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width())
                << b->objectName().toStdString() << " \"" << b->text().toStdString() << '"';
        }
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (l->isVisible()) {
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()))
                << l->objectName().toStdString() << " \"" << l->text().toStdString() << '"';
        }
    }
    for (QPushButton* a : buttons) {
        for (QPushButton* b : buttons) {
            // Comparing the addresses takes each pair once and never a button with itself.
            // Geometries are relative to the parent, so only buttons of the same parent can be
            // compared.
            if (a < b && a->parentWidget() == b->parentWidget()) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString();
            }
        }
    }
    for (QTreeWidget* list : root->findChildren<QTreeWidget*>()) {
        if (!list->isVisible())
            continue;
        const QHeaderView* header = list->header();
        const QAbstractItemView* view = list; // the view's own measure of its entries, public there
        for (int c = 0; c < header->count(); ++c) {
            // A hidden section has size 0 and would fail both checks.
            if (header->isSectionHidden(c))
                continue;
            const QString title = list->headerItem()->text(c);
            EXPECT_GE(header->sectionSize(c), list->header()->fontMetrics().horizontalAdvance(title))
                << list->objectName().toStdString() << " header " << title.toStdString();
            // The header's text and the entries are measured separately, because either may be the
            // wider one.
            EXPECT_GE(header->sectionSize(c), view->sizeHintForColumn(c))
                << list->objectName().toStdString() << " column " << title.toStdString();
        }
    }
}

// A desktop with larger fonts: the designed twips no longer hold the captions.
void enlargeFont(QWidget* w)
{
    QFont f = w->font();
    f.setPointSizeF(11);
    // Children without a font of their own take this one over, and the events that follow let the
    // control fit itself to it.
    w->setFont(f);
    QApplication::processEvents();
}

TEST_P(ScreenLayoutTest, EditorCaptionsAndColumnsShowTheirWholeTexts)
{
    auto w = editor("tdsls400");
    mapeditor::ctlMappingControl* control = w->control();
    enlargeFont(control);
    expectWholeTexts(control, "condition page");
    EXPECT_TRUE(w->grab().save(screenshot(QStringLiteral("editor-condition-11pt.png"))));
    // expectWholeTexts passes over hidden widgets, so the rules page has to be the current one
    // before its texts can be checked.
    child<QTabWidget>(control, "MainTab")->setCurrentIndex(1);
    QApplication::processEvents();
    expectWholeTexts(control, "rules page");
    EXPECT_TRUE(w->grab().save(screenshot(QStringLiteral("editor-rules-11pt.png"))));

    // The question of Guess names the frame as the user reads it, without the access-key mark.
    prompter
        .expect(controls::PromptIcon::Critical,
                QStringLiteral("You may lose some/all Data of Fields of Dump: 1:\r\n Press 'Yes' to Proceed; 'No' to Cancel "))
        .answer(controls::PromptAnswer::No);
    // The answer is scripted above because the click runs its handler, question included, before
    // mouseClick returns.
    QTest::mouseClick(child(control, "CmdGuess"), Qt::LeftButton);
    prompter.verify();
}

TEST_P(ScreenLayoutTest, BrowserColumnsShowTheirWholeTexts)
{
    editorapp::BrowserWindow w(session(), false, prompter, errors);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (browsers::BrowserControl* c : {static_cast<browsers::BrowserControl*>(w.objects()),
                                        static_cast<browsers::BrowserControl*>(w.functions())}) {
        // Hidden widgets are passed over by the check, so each control must be the current tab
        // first; otherwise it would pass without a measure.
        w.tabs()->setCurrentWidget(c);
        QApplication::processEvents();
        expectWholeTexts(c, c == w.objects() ? "objects" : "functions");
    }
}

// Rows are as high as their status icons whatever the list is sorted by, and whichever row comes
// first.
TEST_P(ScreenLayoutTest, BrowserRowsKeepTheIconHeightInEverySort)
{
    // An object whose status letter has no caption (written by another tool): its row has no
    // icon, and sorted by status it comes first.
    insertRow(connection(), QStringLiteral("zqmap120"),
              {test::fixture::CustomerProfile, test::fixture::Version, test::fixture::Release, test::fixture::Customer,
               "tc", "ibd", "002", QStringLiteral("migrate tcibd002"), "Q", "admin", QStringLiteral("12/14/2026 9:00:00 AM"),
               QString(), "tcibd002", QString(), QVariant(), 0, QString()});
    editorapp::BrowserWindow w(session(), false, prompter, errors);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* list = child<QTreeWidget>(w.objects(), "LstMapObject");
    // Before any sort the row without an icon has to be the second one. If it were first, the
    // height measured below would be taken from the very row whose effect is being tested.
    ASSERT_TRUE(list->topLevelItem(1)->icon(0).isNull()) << list->topLevelItem(1)->text(1).toStdString();
    ASSERT_GE(list->topLevelItemCount(), 3);
    // The reference for every later comparison: the first row's height in the order the list
    // opened with.
    const int designed = list->visualItemRect(list->topLevelItem(0)).height();
    EXPECT_GE(designed, list->iconSize().height());
    for (int column = 0; column < list->columnCount(); ++column)
        for (int click = 0; click < 2; ++click) { // ascending, then descending
            // Column and click in one number: 31 is the second click on column 3.
            SCOPED_TRACE(column * 10 + click);
            // Each column starts from the unscrolled list, so that a scroll left over from the
            // previous click does not move the headers.
            list->horizontalScrollBar()->setValue(0);
            // The header is a scroll area, so the click goes to its viewport and the position is
            // given in the viewport's coordinates.
            QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                              QPoint(list->header()->sectionViewportPosition(column) + 3, list->header()->height() / 2));
            QApplication::processEvents();
            for (int r = 0; r < list->topLevelItemCount(); ++r)
                EXPECT_EQ(list->visualItemRect(list->topLevelItem(r)).height(), designed) << "row " << r;
        }
    // Sorted while the status column is scrolled out of view.
    for (int click = 0; click < 2; ++click) {
        list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
        // Goes to the presenter directly, since the header of column 0 is out of view and cannot
        // be clicked.
        w.objects()->presenter().columnClicked(0);
        QApplication::processEvents();
        // The rows are measured after scrolling back, when the status column and its icons are in
        // view again.
        list->horizontalScrollBar()->setValue(0);
        QApplication::processEvents();
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            EXPECT_EQ(list->visualItemRect(list->topLevelItem(r)).height(), designed) << "scrolled, row " << r;
    }
    EXPECT_TRUE(w.grab().save(screenshot(QStringLiteral("browser-objects-sorted.png"))));
}

// Grey means equal red, green and blue: 90, 90, 90 passes and 90, 90, 120 does not. Fully
// transparent pixels are left out, as their colour is not seen; an image without a visible pixel
// therefore counts as grey.
bool allGrey(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 0 && (c.red() != c.green() || c.green() != c.blue()))
                return false;
        }
    return true;
}

// The toolbar shows the desktop's icons of its commands, not drawn letters, and a disabled
// command's icon is grey.
TEST_P(ScreenLayoutTest, BrowserToolbarsShowDesktopIconsGreyedWhenDisabled)
{
    editorapp::BrowserWindow w(session(), false, prompter, errors);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Counts the icons compared with the desktop theme. Were there none, that comparison would be
    // left out for every button, so the count is checked at the end.
    int themed = 0;
    for (browsers::BrowserControl* c : {static_cast<browsers::BrowserControl*>(w.objects()),
                                        static_cast<browsers::BrowserControl*>(w.functions())}) {
        const browsers::BrowserDefinition& def = c->presenter().definition();
        for (const browsers::ToolButtonSpec& b : def.toolBar) {
            if (b.key.isEmpty())
                continue;
            SCOPED_TRACE(b.key.toStdString());
            QAction* action = c->findChild<QAction*>(browsers::buttonPlace(b.key));
            ASSERT_NE(action, nullptr);
            // Image numbers start at 1 and the list at 0, so image 1 is entry 0.
            const QString resource = def.toolBarImages.at(size_t(b.image - 1)).resource;
            // All images are brought to one pixel format, because comparing two QImages also
            // compares their formats.
            const QImage shown = action->icon().pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(shown.isNull());
            EXPECT_NE(shown, browsers::browserImage(resource).toImage().convertToFormat(QImage::Format_ARGB32))
                << "the drawn letter of " << resource.toStdString();
            const QString name = browsers::browserThemeIconName(resource);
            EXPECT_FALSE(name.isEmpty()) << resource.toStdString();
            // An icon the theme lacks cannot be compared with it; for such a button the other
            // checks still hold, among them that it is not the drawn letter.
            if (QIcon::hasThemeIcon(name)) {
                ++themed;
                EXPECT_EQ(shown, QIcon::fromTheme(name).pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32));
            }
            const QImage disabled =
                action->icon().pixmap(QSize(16, 16), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
            // Both checks are needed: an icon that is grey to begin with would pass the second one
            // without any sign of being disabled.
            EXPECT_NE(disabled, shown);
            EXPECT_TRUE(allGrey(disabled));
        }
    }
    EXPECT_GT(themed, 0) << "no icon of the desktop theme was found";
    EXPECT_TRUE(w.grab().save(screenshot(QStringLiteral("browser-toolbar-icons.png"))));
}

// The counterpart of session() for a profile other than 2, with the repository passed in because
// it stands outside the fixture.
editorapp::EditorSession sessionOf(const QString& repo, int profile)
{
    QStringList args{QStringLiteral("--profile"), QString::number(profile), QStringLiteral("--user"),
                     QStringLiteral("admin"), QStringLiteral("--repo"), repo};
    return editorapp::openSession(args);
}

// Collects the object names of the enabled actions in the whole subtree. Separators and actions
// without a name are left out, since Qt's widgets may add such actions of their own; the commands
// are named, as in "ToolBarImage:Open".
QStringList enabledCommands(browsers::BrowserControl* c)
{
    QStringList on;
    for (QAction* a : c->findChildren<QAction*>())
        if (a->isEnabled() && !a->isSeparator() && !a->objectName().isEmpty())
            on << a->objectName();
    return on;
}

TEST_P(ScreenLayoutTest, EmptyProfileSaysSoInBothLists)
{
    // Only the table of the functions is cleared. That the profile has no conversion objects
    // either is checked by the count below.
    connection().exec(QStringLiteral("delete from zqlib100 where mprf = ?"), {test::fixture::StandardProfile});
    editorapp::BrowserWindow w(sessionOf(repoString(), test::fixture::StandardProfile), false, prompter, errors);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* objects = child<browsers::BrowserList>(w.objects(), "LstMapObject");
    auto* functions = child<browsers::BrowserList>(w.functions(), "LstMapObject");
    EXPECT_EQ(objects->topLevelItemCount(), 0);
    EXPECT_EQ(objects->shownEmptyText(), QStringLiteral("No conversion objects in profile 1"));
    EXPECT_EQ(functions->shownEmptyText(), QStringLiteral("No includes in profile 1"));
    EXPECT_TRUE(w.grab().save(screenshot(QStringLiteral("browser-empty-profile.png"))));
    // A profile with rows says nothing of the kind.
    editorapp::BrowserWindow filled(session(), false, prompter, errors);
    // The counter-check: a list that showed its text regardless of its rows would pass everything
    // above. This window is not even shown, as the list can be asked directly.
    EXPECT_EQ(child<browsers::BrowserList>(filled.objects(), "LstMapObject")->shownEmptyText(), QString());
}

// The browsers carry profile numbers in 16 bits: a larger one cannot be listed, and no command
// may then act on the empty list.
TEST_P(ScreenLayoutTest, ProfileBeyondSixteenBitsLeavesEveryCommandDisabled)
{
    // Above 32767, the largest signed 16-bit number, yet small enough for the repository to store.
    const int big = 40000;
    // Copies the row of CustomerProfile under the new number, so the columns not replaced keep
    // valid values. The placeholders are bound in the order of the text: profile, customer, scme,
    // then the profile copied from.
    connection().exec(QStringLiteral("insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, verf, relf, cusf, dsca, scme, "
                                     "deph, ownr) select ?, sapp, tapp, vers, rele, ?, verf, relf, cusf, dsca, ?, deph, ownr "
                                     "from zqmap100 where mprf = ?"),
                      {big, QStringLiteral("BIG1"), QStringLiteral("N"), test::fixture::CustomerProfile});
    insertRow(connection(), QStringLiteral("zqmap101"),
              {big, 1, test::fixture::Version, test::fixture::Release, QStringLiteral("BIG1"), big});
    // The profile does hold an object, so the empty list below comes from the overflow and not
    // from a lack of rows.
    insertRow(connection(), QStringLiteral("zqmap120"),
              {big, test::fixture::Version, test::fixture::Release, QStringLiteral("BIG1"), "tc", "ibd", "001",
               QStringLiteral("migrate tcibd001"), "M", "admin", QStringLiteral("12/14/2026 9:00:00 AM"), QString(),
               "tcibd001", QString(), QVariant(), 0, QString()});
    // Scripted before the window is made, since opening it is what brings up the message.
    prompter.expect(controls::PromptIcon::Critical, QStringLiteral("Overflow (profile 40000 is outside -32768 to 32767)"));
    editorapp::BrowserWindow w(sessionOf(repoString(), big), false, prompter, errors);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(errorText.contains(QStringLiteral("32767"))) << errorText.toStdString();
    auto* objects = child<browsers::BrowserList>(w.objects(), "LstMapObject");
    EXPECT_EQ(objects->topLevelItemCount(), 0);
    EXPECT_EQ(objects->shownEmptyText(), QString()) << "the list was not filled: it is not known to be empty";
    // Joined into one text so that a failure names the commands still enabled.
    EXPECT_EQ(enabledCommands(w.objects()).join(QStringLiteral(", ")).toStdString(), "");
}

// Triggering a disabled action does nothing and reports nothing, so a missing or disabled command
// is made a failure first. The assertions leave only this function; the calling test goes on.
void triggerCommand(browsers::BrowserControl* control, const char* name)
{
    QAction* action = control->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_TRUE(action) << name;
    ASSERT_TRUE(action->isEnabled()) << name;
    action->trigger();
}

// Check-ins write the time in another form than saves and imports; the date column shows every
// date in the regional general-date form ("12/14/2026 9:00:00 AM").
TEST_P(ScreenLayoutTest, DateColumnsShowOneFormAfterACheckIn)
{
    // Replaces the N that SetUp wrote, before the window is opened on the profile.
    connection().exec(QStringLiteral("update zqmap100 set scme = ? where mprf = ?"), {QStringLiteral("Y"), 2});
    editorapp::BrowserWindow w(session(), false, prompter, errors);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Makes the named entry current, checks it out and checks it in again. Both inputs are
    // scripted before Check In is triggered, because they are asked for while the trigger runs;
    // `what` is the entry as the first question names it, which for a function has the word
    // "function" in front.
    auto checkIn = [&](browsers::BrowserControl* c, const QString& name, const QString& what) {
        ASSERT_TRUE(c == w.objects() ? w.objects()->SearchMappingObject(name, {}, {}, {}, 0)
                                     : w.functions()->SearchMappingObject(name, {}, {}, {}, 0));
        triggerCommand(c, "ToolBarImage:Check Out");
        prompter.expectInput(QStringLiteral("Comment for the new revision of ") + what + QLatin1Char(':')).answer(QStringLiteral("dates"));
        prompter.expectInput(QStringLiteral("Issue id of the change (may stay empty):")).answer(QString());
        triggerCommand(c, "ToolBarImage:Check In");
        prompter.verify();
    };
    checkIn(w.objects(), QStringLiteral("tcibd001"), QStringLiteral("tcibd001"));
    checkIn(w.functions(), QStringLiteral("calc.price"), QStringLiteral("function calc.price"));
    // Month, day and hour may have one digit or two, so "12/14/2026 9:00:00 AM" matches, while a
    // date such as "2026-12-14 09:00:00" does not.
    static const QRegularExpression general(QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d{4} \\d{1,2}:\\d{2}:\\d{2} [AP]M$"));
    // The check-ins store the form every other writer stores.
    for (const char* table : {"zqmap120", "zqlib100"}) {
        // A placeholder can stand for a value but not for a table, so the table's name is put into
        // the text and the profile is bound.
        db::Rows stored = connection().query(
            QStringLiteral("select ldat from %1 where mprf = ?").arg(QLatin1String(table)), {2});
        while (stored.next())
            EXPECT_TRUE(general.match(stored.value(0).toString()).hasMatch())
                << table << ": " << stored.value(0).toString().toStdString();
    }
    // The date is column 4 of the objects and column 5 of the functions; the header check below
    // fails if a column is moved.
    const std::pair<browsers::BrowserControl*, int> columns[] = {{w.objects(), 4}, {w.functions(), 5}};
    for (const auto& [c, column] : columns) {
        const QString header = child<QTreeWidget>(c, "LstMapObject")->headerItem()->text(column);
        EXPECT_EQ(header, QStringLiteral("Last Modified Date"));
        // Without rows the loop below would pass having checked nothing.
        ASSERT_FALSE(c->presenter().rows().empty());
        for (const browsers::BrowserRow& row : c->presenter().rows())
            EXPECT_TRUE(general.match(row.columns.value(column)).hasMatch())
                << row.columns.value(1).toStdString() << ": " << row.columns.value(column).toStdString();
    }
    EXPECT_TRUE(w.grab().save(screenshot(QStringLiteral("browser-dates-after-check-in.png"))));
}

// The editor's save stores the time of the save as every other writer of ldat stores it, the
// regional general date, and the browser shows it as stored.
TEST_P(ScreenLayoutTest, SaveStoresTheRegionalGeneralDateThatTheBrowserShows)
{
    // A fixed time gives the save one exact text to be compared with; its hour of one digit also
    // shows whether a zero is put in front.
    Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(5, 53, 17)));
    struct ClockBack
    {
        // Runs on every way out of the test, a failed assertion included, so later tests in the
        // process do not inherit the fixed time.
        ~ClockBack() { Clock::reset(); }
    } clockBack;
    editorapp::BrowserWindow w(session(), false, prompter, errors);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The search makes the object's row current, and Open then acts on that row.
    ASSERT_TRUE(w.objects()->SearchMappingObject(QStringLiteral("tcibd001"), {}, {}, {}, 0));
    triggerCommand(w.objects(), "ToolBarImage:Open");
    ASSERT_EQ(w.editors().size(), 1);
    editorapp::MappingEditorWindow* editor = w.editors().first();
    // The button that the toolbar made for the save action, so that the save starts with a click
    // as a user makes it.
    QWidget* save =
        editor->findChild<QToolBar*>(QStringLiteral("Tools"))->widgetForAction(editor->saveAction());
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(
        connection()
            .scalar(QStringLiteral("select ldat from zqmap120 where mprf = ? and tcpac = ? and tflno = ?"),
                    {2, QStringLiteral("tc"), QStringLiteral("001")})
            .toString()
            .toStdString(),
        "12/15/2026 5:53:17 AM")
        << errorText.toStdString();
    const browsers::BrowserPresenter& list = w.objects()->presenter();
    // A negative index means no current row; converted to size_t below it would become a huge one.
    ASSERT_GE(list.current(), 0);
    // No reload is asked for here, so the row must have taken the new date over from the save
    // itself.
    EXPECT_EQ(list.rows()[size_t(list.current())].columns.value(4).toStdString(), "12/15/2026 5:53:17 AM");
    editor->close();
}

TEST(TargetTableDialog, TitleIsNeverCut)
{
    mapeditor::TxtDocExchange exchange;
    exchange.BoolTextDocument = false;
    exchange.IntDumpNumber = 12;
    exchange.StrTargetTableList = QStringLiteral("tdsls400;tdsls401;");
    test::ScriptedPrompter prompter;
    mapeditor::FrmTxtDoc dialog(exchange, prompter);
    // Called without showing the dialog; the title and the width are checked after it.
    dialog.load();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose Target for Dump No:  12"));
    // Measured in bold, which is usually wider than the dialog's own font, since title bars are
    // often drawn so.
    QFont bold = dialog.font();
    bold.setBold(true);
    // The bar holds the title, the window's icon and three buttons.
    const int bar = dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog);
    // The icon and the three buttons are reckoned as one bar height wide each: a bar of 30 pixels
    // adds 120 to the title's width.
    EXPECT_GE(dialog.width(), QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + 4 * bar);
}

// The TEST_P bodies above run only through this instantiation. TargetTableDialog is a plain TEST,
// as it needs no repository.
QORX_INSTANTIATE_REPOSITORY_TEST(ScreenLayoutTest);

} // namespace
