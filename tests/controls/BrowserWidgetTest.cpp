// The browser controls as widgets, offscreen: what they show when created, their images, their
// resizing, and one user action per kind of wiring (mouse, keys, header, toolbars, menus, popup).

#include "BrowserHarness.h"
#include "BrowserImages.h"
#include "BrowserLayout.h"
#include "BrowserView.h"
#include "FunctionControl.h"
#include "ModalBoxes.h"
#include "ShowMapObjectCtl.h"
#include "Twips.h"

#include "ComponentRegistry.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::browsers;
using controls::PromptIcon;
using test::functionRecord;
using test::objectRecord;

namespace {

// One image name with the size expected for it. A width and height of 0 stand for a name that must
// not be found, as in the "nosuch" case.
struct ImageCase
{
    const char* name;
    int width;
    int height;
};

class BrowserImageTest : public ::testing::TestWithParam<ImageCase>
{
};

TEST_P(BrowserImageTest, NamesAreFoundWithoutRegardToCaseAtTheirSizes)
{
    const ImageCase& c = GetParam();
    const QPixmap p = browserImage(QString::fromLatin1(c.name));
    EXPECT_EQ(p.size(), QSize(c.width, c.height));
    // The two functions report an unknown name differently. For "nosuch" the pixmap above is null
    // and measures 0 x 0, while browserImageSize must give a default QSize, which Qt holds as -1 x
    // -1. For "file" both give 37 x 16.
    EXPECT_EQ(browserImageSize(QString::fromLatin1(c.name)), QSize(c.width, c.height).isEmpty() ? QSize() : p.size());
}

INSTANTIATE_TEST_SUITE_P(Images, BrowserImageTest,
                         ::testing::Values(ImageCase{"file", 37, 16}, ImageCase{"Specific", 37, 16},
                                           ImageCase{"up-arrow", 12, 12}, ImageCase{"DOWN-ARROW", 12, 12},
                                           ImageCase{"New", 24, 24}, ImageCase{"rules-m-script-checked-out", 16, 16},
                                           ImageCase{"HELP-ICON", 16, 16}, ImageCase{"nosuch", 0, 0}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so "up-arrow" becomes "up_arrow". The names must
                             // also stay distinct after the replacement.
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

TEST(BrowserImageTest, EveryImageTheBrowsersNameIsThere)
{
    // Walks the three image lists of both definitions, so an image added to one of these lists is
    // checked here without a new test case.
    for (const BrowserDefinition* def : {&MapObjectCommands::definition(), &FunctionCommands::definition()})
        for (const auto* list : {&def->statusImages, &def->menuBarImages, &def->toolBarImages})
            for (const ImageSpec& image : *list)
                EXPECT_FALSE(browserImage(image.resource).isNull()) << image.resource.toStdString();
}

// Creates a control, hands it the prompter before it is shown and waits until its window is
// exposed. The control gets a plain pointer, so callers declare the prompter first: locals are
// destroyed in reverse order and the prompter then outlives the control. The wait is checked with
// EXPECT because ASSERT needs a function that returns void.
template <typename Control>
std::unique_ptr<Control> shown(test::ScriptedPrompter& prompter)
{
    auto c = std::make_unique<Control>();
    c->setPrompter(&prompter);
    c->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(c.get()));
    return c;
}

// Object names of the actions in their order, without separators, so a comparison with the result
// checks the order as well as the names.
QStringList actionNames(const QList<QAction*>& actions)
{
    QStringList names;
    for (const QAction* a : actions)
        if (!a->isSeparator())
            names << a->objectName();
    return names;
}

TEST(BrowserWidgetTest, FreshControlsShowBothToolbarsAllImagesAndTheEightColumns)
{
    test::ScriptedPrompter prompter;
    auto map = shown<ShowMapObjectCtl>(prompter);
    auto functions = shown<FunctionControl>(prompter);
    // The casts give both pointers their common base type, which the braced list needs to deduce
    // one element type.
    for (BrowserControl* c : {static_cast<BrowserControl*>(map.get()), static_cast<BrowserControl*>(functions.get())}) {
        const BrowserDefinition& def = c->presenter().definition();
        auto* list = c->findChild<QTreeWidget*>(QStringLiteral("LstMapObject"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->topLevelItemCount(), 0);
        // ASSERT rather than EXPECT: the loop below takes header texts and column definitions by
        // index up to 7.
        ASSERT_EQ(list->columnCount(), 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(list->headerItem()->text(i), def.columns[size_t(i)].header);
        auto* toolBar = c->findChild<QToolBar*>(QStringLiteral("ToolBarImage"));
        ASSERT_NE(toolBar, nullptr);
        // A spec with an empty key adds no name here. Its counterpart on the toolbar has to be a
        // separator, which actionNames skips; an unnamed ordinary action would add an empty string
        // and break the comparison.
        QStringList keys;
        for (const ToolButtonSpec& b : def.toolBar)
            if (!b.key.isEmpty())
                keys << QStringLiteral("ToolBarImage:") + b.key;
        EXPECT_EQ(actionNames(toolBar->actions()), keys);
        for (QAction* a : toolBar->actions()) {
            if (a->isSeparator())
                continue;
            EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
            EXPECT_TRUE(a->isEnabled()) << "enabled as designed: " << a->objectName().toStdString();
        }
        for (const MenuButtonSpec& b : def.menuBar) {
            // The prefix comes from the definition because the two browsers spell it differently,
            // ToolBarMenu and ToolbarMenu, and findChild matches object names with regard to case.
            auto* button = c->findChild<QToolButton*>(def.menuBarName + QLatin1Char(':') + b.key);
            ASSERT_NE(button, nullptr) << b.key.toStdString();
            EXPECT_FALSE(button->icon().isNull());
            // A button has a menu exactly when its spec lists entries. One without entries is a
            // plain button, such as Help, which is clicked directly in a later test.
            EXPECT_EQ(button->menu() != nullptr, !b.entries.empty());
            if (button->menu()) {
                EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
            }
        }
        auto* popup = c->findChild<QMenu*>(QStringLiteral("mnuPopUp"));
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->title(), def.popupTitle);
    }
    // Captions are compared letter by letter. The spelling in this check and the next, and the
    // trailing blank of the tooltip after them, are part of what is held, so a tidied text fails
    // here.
    EXPECT_EQ(map->findChild<QAction*>(QStringLiteral("ToolBarMenu:View:Revisions"))->text(), QStringLiteral("Revisons"));
    EXPECT_EQ(functions->findChild<QAction*>(QStringLiteral("ToolbarMenu:View:Latest Includes"))->text(),
              QStringLiteral("Latest Inlcudes"));
    EXPECT_EQ(functions->findChild<QAction*>(QStringLiteral("ToolBarImage:Copy"))->toolTip(),
              QStringLiteral("Copy to Current Profile "));
    // Checks the popup's entries in order. The mixed case of the names matters, since other tests
    // find these actions by name.
    EXPECT_EQ(actionNames(functions->findChild<QMenu*>(QStringLiteral("mnuPopUp"))->actions()),
              (QStringList{QStringLiteral("mnuNew"), QStringLiteral("MnuOpen"), QStringLiteral("mnuReadOnly"),
                           QStringLiteral("mnuCopyToCurrVRC"), QStringLiteral("mnucheckOut"), QStringLiteral("MnuCheckIn"),
                           QStringLiteral("mnuUndoCheckOut")}));
}

TEST(BrowserWidgetTest, ControlsAreCreatedByClassNameWithTheirMembers)
{
    // The controls are reached here only through QObject and the late calls, by name, with no use
    // of their C++ types.
    for (const char* name : {"Qorx20ShowMapObjectCtl.ShowMapObjectCtl", "Qorx21FunctionControl.FunctionControl"}) {
        std::unique_ptr<QObject> c = ComponentRegistry::instance().create(QString::fromLatin1(name));
        // Writing this property must succeed without the value being kept: "x" goes in and an
        // empty string is read back.
        late::setProperty(c.get(), QStringLiteral("DownloadScriptofObject"), QStringLiteral("x"));
        EXPECT_EQ(late::property(c.get(), QStringLiteral("DownloadScriptofObject")).toString(), QString()) << name;
        // Set as "scm" and read as "SCM", so member names are matched without regard to case. The
        // value "y" is not taken over either; the property reads "N".
        late::setProperty(c.get(), QStringLiteral("scm"), QStringLiteral("y"));
        EXPECT_EQ(late::property(c.get(), QStringLiteral("SCM")).toString(), QStringLiteral("N")) << name;
        late::call(c.get(), QStringLiteral("Populate_Mapping_Object"),
                   {std::strcmp(name, "Qorx21FunctionControl.FunctionControl") == 0
                        ? functionRecord("M", "calc.price", "7")
                        : objectRecord("M", "tdsls401", "7", "u1", "Y", "1", QStringLiteral("V100"), QStringLiteral("01"),
                                       QString(), QStringLiteral("tdsls400")),
                    QString(), QString(), QString(), QString(), 0});
        // The profile is the third field given to the record helpers, the text "7", and comes back
        // as a number from the selected row.
        EXPECT_EQ(late::property(c.get(), QStringLiteral("SelectedProfile")).toInt(), 7) << name;
        // The base object is the last argument of objectRecord, "tdsls400". The function browser
        // is filled from a function record, which is given none, and must answer with an empty
        // string.
        EXPECT_EQ(late::property(c.get(), QStringLiteral("BaseMappingObject")).toString(),
                  std::strcmp(name, "Qorx21FunctionControl.FunctionControl") == 0 ? QString() : QStringLiteral("tdsls400"));
    }
    std::unique_ptr<QObject> map = ComponentRegistry::instance().create(QStringLiteral("Qorx20ShowMapObjectCtl.ShowMapObjectCtl"));
    late::call(map.get(), QStringLiteral("Populate_Mapping_Object"),
               {objectRecord("V", "tdsls401", "7", "u1", "", "1"), QString(), QString(), QString(), QString(), 0});
    EXPECT_EQ(late::property(map.get(), QStringLiteral("IsMScript")).toInt(), 1);
    EXPECT_EQ(late::property(map.get(), QStringLiteral("SelectedStatus")).toString(), QStringLiteral("V"));
}

// Each child stands where the resize rules put it, for the design size and a larger one.
void expectLayout(BrowserControl& c)
{
    const controls::TwipsScale scale = controls::TwipsScale::of(&c);
    const BrowserDefinition& def = c.presenter().definition();
    // The control's present pixel size is converted to twips, laid out there, and the result
    // converted back to pixels for the comparisons. Both conversions use the scale of this
    // control, so the expected values follow the screen's resolution.
    const BrowserGeometry g = layoutBrowser(def, scale.toTwipsX(c.width()), scale.toTwipsY(c.height()));
    auto* list = c.findChild<QWidget*>(QStringLiteral("LstMapObject"));
    auto* toolBar = c.findChild<QWidget*>(QStringLiteral("ToolBarImage"));
    auto* menuBar = c.findChild<QWidget*>(def.menuBarName);
    EXPECT_EQ(list->geometry(), scale.toPixels(g.list));
    EXPECT_EQ(toolBar->geometry(), scale.toPixels(g.toolBar));
    EXPECT_EQ(menuBar->geometry(), scale.toPixels(g.menuBar));
    // The list fills the width and reaches the bottom edge, below the toolbars at its design top.
    EXPECT_EQ(list->x(), 0);
    // From here on the expected values don't come from layoutBrowser, so a mistake in that
    // function can't hide by appearing on both sides.
    EXPECT_EQ(list->width(), c.width());
    // QRect::bottom() is y + height - 1, so a list that reaches the edge of a control 400 pixels
    // high has its bottom at 399.
    EXPECT_EQ(list->geometry().bottom(), c.height() - 1);
    EXPECT_EQ(list->y(), scale.toPixelsY(def.listTop));
    EXPECT_EQ(menuBar->y(), 0);
    // A twip is 1/1440 inch: at 96 dpi, 360 twips are 24 pixels. The toolbar thus starts 24 pixels
    // down and ends at 48.
    EXPECT_EQ(toolBar->y(), scale.toPixelsY(360));
    EXPECT_EQ(toolBar->height(), scale.toPixelsY(360));
    // The mapping-object browser stretches its toolbars; the function browser keeps their width.
    EXPECT_EQ(toolBar->width(), def.toolBarsFollowWidth ? c.width() : scale.toPixelsX(11580));
}

TEST(BrowserWidgetTest, ResizingStretchesTheListAndWhereSaidTheToolbars)
{
    test::ScriptedPrompter prompter;
    auto map = shown<ShowMapObjectCtl>(prompter);
    auto functions = shown<FunctionControl>(prompter);
    for (BrowserControl* c : {static_cast<BrowserControl*>(map.get()), static_cast<BrowserControl*>(functions.get())}) {
        expectLayout(*c);
        // The control is visible, so Qt delivers the resize event within this call and the layout
        // can be checked at once. A hidden widget would get it only when shown.
        c->resize(c->width() + 200, c->height() + 150);
        expectLayout(*c);
        // At 96 dpi the toolbars alone need 48 pixels, so a height of 30 leaves the list no room.
        // expectLayout is not used here, because its check that the list reaches the bottom edge
        // can't hold at this size.
        c->resize(300, 30);
        EXPECT_EQ(c->findChild<QWidget*>(QStringLiteral("LstMapObject"))->height(), 0) << "never a negative height";
    }
}

// The item now standing at this row, looked up anew on each call, so after a sort the same row
// number can give another item. The row must exist: topLevelItem gives null otherwise, and callers
// use the result unchecked.
QTreeWidgetItem* item(BrowserControl& c, int row)
{
    return c.findChild<QTreeWidget*>(QStringLiteral("LstMapObject"))->topLevelItem(row);
}

// Centre of a row in viewport coordinates. Mouse events must therefore go to list->viewport(), not
// to the list, whose origin also lies outside the header and frame.
QPoint centreOf(BrowserControl& c, int row)
{
    auto* list = c.findChild<QTreeWidget*>(QStringLiteral("LstMapObject"));
    return list->visualItemRect(list->topLevelItem(row)).center();
}

TEST(BrowserWidgetTest, RowsShowTextsIconsBoldAndTheSortArrows)
{
    test::ScriptedPrompter prompter;
    auto c = shown<ShowMapObjectCtl>(prompter);
    // Records are joined with '^', one per row. The two differ in status and in the optional
    // fields, so the checks below can tell what comes from the record.
    c->Populate_Mapping_Object(QStringList{objectRecord("M", "tdsls400", "12", "u1", "Y", "1"), objectRecord("X", "tcibd001")}
                                   .join(QLatin1Char('^')),
                               {}, {}, {}, {}, 0);
    auto* list = c->findChild<QTreeWidget*>(QStringLiteral("LstMapObject"));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(item(*c, 0)->text(0), QStringLiteral("M-Maintained"));
    EXPECT_FALSE(item(*c, 0)->icon(0).isNull());
    EXPECT_FALSE(item(*c, 0)->icon(5).isNull());
    EXPECT_TRUE(item(*c, 1)->icon(5).isNull());
    // Bold marks the selected row. After a fill without a search text that is the first row, and
    // the click below must move the bold along with the selection.
    EXPECT_TRUE(item(*c, 0)->font(1).bold());
    EXPECT_EQ(list->currentItem(), item(*c, 0));

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(*c, 1));
    EXPECT_EQ(c->selectedMappingObject(), QStringLiteral("tcibd001"));
    EXPECT_FALSE(item(*c, 0)->font(1).bold());
    EXPECT_TRUE(item(*c, 1)->font(1).bold());

    QHeaderView* header = list->header();
    // The position is in the coordinates of the header's viewport. Five pixels in from the left
    // edge keeps the press off the section border, where Qt may take it for the start of a column
    // resize.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    // Ascending order puts "tcibd001" before "tdsls400", so the row clicked as number 1 is now
    // number 0.
    EXPECT_EQ(item(*c, 0)->text(1), QStringLiteral("tcibd001"));
    EXPECT_EQ(list->currentItem(), item(*c, 0)) << "the selected row moves with the sort";
    EXPECT_EQ(c->presenter().headerImage(1), QStringLiteral("UP-ARROW"));
    EXPECT_FALSE(list->headerItem()->icon(1).isNull());
    EXPECT_TRUE(list->headerItem()->icon(0).isNull());
}

TEST(BrowserWidgetTest, FillShowsEveryRowAndYieldsOnce)
{
    test::ScriptedPrompter prompter;
    auto c = shown<FunctionControl>(prompter);
    QStringList records;
    // The numbers are padded to three digits, f000 to f119, so each row number equals the number
    // in its name and the search text "f100" must select row 100.
    for (int i = 0; i < 120; ++i)
        records << functionRecord("M", QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0')));
    // The count runs on over the control's life, so the test compares the difference and not the
    // total.
    const int before = c->presenter().yieldCount();
    c->Populate_Mapping_Object(records.join(QLatin1Char('^')), QStringLiteral("f100"), {}, {}, {}, 0);
    auto* list = c->findChild<QTreeWidget*>(QStringLiteral("LstMapObject"));
    EXPECT_EQ(list->topLevelItemCount(), 120);
    EXPECT_EQ(c->presenter().yieldCount() - before, 1);
    EXPECT_EQ(list->currentItem(), item(*c, 100));
    EXPECT_EQ(item(*c, 119)->text(1), QStringLiteral("f119"));
}

// One user action per kind of wiring: each reaches the presenter and ends in its event.
TEST(BrowserWidgetTest, MouseKeysToolbarsMenusAndPopupRaiseTheirEvents)
{
    test::ScriptedPrompter prompter;
    auto c = shown<ShowMapObjectCtl>(prompter);
    c->setScm(QStringLiteral("N"));
    c->setWorkingProfile(12);
    c->setLoggedInUser(QStringLiteral("u1"));
    c->setRuxUserName(QStringLiteral("u1"));
    c->Populate_Mapping_Object(QStringList{objectRecord("M", "tcibd001"), objectRecord("C", "tdsls400")}.join(QLatin1Char('^')),
                               {}, {}, {}, {}, 0);
    QStringList events;
    // Connected after the fill, so events of the filling are not recorded. The sink is declared
    // after the control and the list it writes to, and is therefore destroyed before both.
    EventSink sink(c.get(), [&events](const QString& event, const QVariantList&) { events << event; });
    auto* list = c->findChild<QTreeWidget*>(QStringLiteral("LstMapObject"));

    // A right press selects the row, then the popup shows with that row's commands.
    prompter.expectPopup().choose(QStringLiteral("Open Read-Only"));
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, centreOf(*c, 1));
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, centreOf(*c, 1));
    EXPECT_EQ(c->selectedMappingObject(), QStringLiteral("tdsls400"));
    // The whole list is compared: press, release and the chosen entry together must raise one
    // event, not one apiece.
    EXPECT_EQ(events, QStringList{QStringLiteral("ViewMappingObject")});
    EXPECT_FALSE(c->findChild<QAction*>(QStringLiteral("MnuOpen"))->isEnabled()) << "C without SCM: no Open";

    // Enter on the maintained row opens it; the context-menu key shows the popup.
    events.clear();
    // The click returns the selection to the maintained row. Since the list was cleared before it,
    // the comparison after Enter also shows that selecting a row raises none of the recorded
    // events.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(*c, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(events, QStringList{QStringLiteral("EditMappingObject")});
    prompter.expectPopup();
    QTest::keyClick(list, Qt::Key_Menu);
    prompter.verify();
    // The arrow key moves the selection as a click does.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(c->selectedMappingObject(), QStringLiteral("tdsls400"));
    QTest::keyClick(list, Qt::Key_Up);

    // A double click opens.
    events.clear();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centreOf(*c, 0));
    // Only the last event is checked, because mouseDClick also sends the presses and releases that
    // belong to a double click.
    EXPECT_EQ(events.last(), QStringLiteral("EditMappingObject"));

    // Toolbar buttons, the two-state button, a drop-down entry and the plain Help button.
    events.clear();
    prompter.expect(PromptIcon::Critical,
                    QStringLiteral("Are you sure that you want to delete this Conversion object permanently? Press OK "
                                   "to proceed further."))
        .answer(controls::PromptAnswer::Ok);
    c->findChild<QAction*>(QStringLiteral("ToolBarImage:Delete"))->trigger();
    QAction* expired = c->findChild<QAction*>(QStringLiteral("ToolBarImage:Expired"));
    // QAction::trigger() does nothing on a disabled action, so without this check a disabled
    // button would show up only as a missing event further down.
    ASSERT_TRUE(expired->isEnabled());
    expired->trigger();
    EXPECT_TRUE(expired->isChecked());
    // This entry is disabled, so the trigger has no effect: five actions are set off in this block
    // and four events are expected, in the order of the actions.
    c->findChild<QAction*>(QStringLiteral("ToolBarMenu:Specific:Preview"))->trigger();
    c->findChild<QAction*>(QStringLiteral("ToolBarImage:Only Latest Mapping Objects"))->trigger();
    QTest::mouseClick(c->findChild<QToolButton*>(QStringLiteral("ToolBarMenu:Help")), Qt::LeftButton);
    EXPECT_EQ(events, (QStringList{QStringLiteral("DeleteMappingObject"), QStringLiteral("ExpireMappingObject"),
                                   QStringLiteral("ShowLatestMappingObjects"), QStringLiteral("ViewHelp")}))
        << "Preview is off for profile type 0";
    EXPECT_FALSE(c->findChild<QAction*>(QStringLiteral("ToolBarMenu:Specific:Preview"))->isEnabled());
    EXPECT_EQ(c->findChild<QAction*>(QStringLiteral("ToolBarMenu:Edit:Expired"))->text(), QStringLiteral("Expire"));
}

// The delete confirmation in the control's own message box: OK raises the event, Cancel and
// Escape raise nothing, from the button and from the Edit entry alike.
template <typename Control>
void expectDeleteConfirmedByOk(const QString& record, const QString& title, const QString& menuBar)
{
    // Built without the helper used by the other tests, since that one installs a scripted
    // prompter and here the control has to open its own message box.
    auto c = std::make_unique<Control>();
    c->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c.get()));
    c->setScm(QStringLiteral("N"));
    c->setWorkingProfile(12);
    c->setLoggedInUser(QStringLiteral("u1"));
    // The branch is discarded at compile time for other controls, so Control need not have this
    // setter.
    if constexpr (std::is_same_v<Control, ShowMapObjectCtl>)
        c->setRuxUserName(QStringLiteral("u1"));
    c->Populate_Mapping_Object(record, {}, {}, {}, {}, 0);
    QStringList events;
    EventSink sink(c.get(), [&events](const QString& event, const QVariantList&) { events << event; });
    for (const QString& place : {QStringLiteral("ToolBarImage:Delete"), menuBar + QStringLiteral(":Edit:Delete")}) {
        SCOPED_TRACE(place.toStdString());
        QAction* del = c->template findChild<QAction*>(place);
        ASSERT_NE(del, nullptr);
        // A disabled action would raise nothing, and the Cancel and Escape checks would then pass
        // without a box having been shown.
        ASSERT_TRUE(del->isEnabled());
        // A new set for each place, so the count of three boxes below starts from zero in both
        // rounds. The answers are queued beforehand because trigger() does not return while the
        // modal box is open; they are used in the order Cancel, Escape, OK.
        test::ModalBoxes boxes;
        boxes.press(QMessageBox::Cancel);
        boxes.key(Qt::Key_Escape);
        boxes.press(QMessageBox::Ok);
        // Cleared once per place and not between the triggers, so the final comparison shows that
        // all three together raised a single event.
        events.clear();
        del->trigger();
        EXPECT_EQ(events, QStringList()) << "Cancel";
        del->trigger();
        EXPECT_EQ(events, QStringList()) << "Escape";
        del->trigger();
        EXPECT_EQ(events, QStringList{QStringLiteral("DeleteMappingObject")}) << "OK";
        EXPECT_TRUE(boxes.allUsed());
        ASSERT_EQ(boxes.seen().size(), 3U);
        EXPECT_EQ(boxes.seen()[2].title, title);
        EXPECT_EQ(boxes.seen()[2].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    }
}

TEST(BrowserWidgetTest, DeleteConfirmedWithOkInTheRealBoxRaisesItsEvent)
{
    // One record is enough, because the fill selects the first row and the delete commands act on
    // the selection.
    expectDeleteConfirmedByOk<ShowMapObjectCtl>(objectRecord("M", "tcibd001"), QStringLiteral("Delete Conversion Object"),
                                                QStringLiteral("ToolBarMenu"));
    expectDeleteConfirmedByOk<FunctionControl>(functionRecord("M", "fnalpha"), QStringLiteral("Delete Function"),
                                               QStringLiteral("ToolbarMenu"));
}

} // namespace
