// Saves pictures of the controls and dialogs with sample contents, for a
// person to look at: controls_screenshots <folder>.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

#include "controls/combo_control.h"
#include "controls/control_host.h"
#include "controls/grid_control.h"
#include "controls/grid_edit_dialog.h"
#include "controls/input_box_dialog.h"
#include "controls/list_object.h"
#include "controls/ordered_list_dialog.h"
#include "controls/property_sheet.h"
#include "controls/small_dialogs.h"
#include "keloapi.h"
#include "objects/object_context.h"
#include "objects/registration.h"
#include "test_classes.h"
#include "vbrt/variant.h"

namespace {

// Set once in main before the first picture. The functions add the slash and the file name
// themselves.
QString folder;

// Shows the widget and lets pending events run, so that layout is done before the grab. A failed
// save is reported on stderr and the run goes on, without changing the exit code.
void save(QWidget& w, const char* name) {
    w.show();
    QApplication::processEvents();
    QString path = folder + "/" + name + ".png";
    if (!w.grab().save(path))
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
}

// Lets every row through and groups them in threes: rows 1 to 3 are group 1, rows 4 to 6 group 2,
// and row 10 is group 4.
struct Owner : controls::ListOwner {
    void SetSelectedItems() override {}
    bool ListMatches(int32_t) override { return true; }
    int32_t GroupNumber(int32_t row) override { return (row - 1) / 3 + 1; }
};

// Gives the kind of a cell by its column, counted from 0: column 3, Scale, offers three choices,
// column 4, Alarm, is a BOOL, and the others are numbers.
struct Kinds : controls::GridEvents {
    void CellChoices(int32_t, int32_t col, std::string& choices) override {
        choices = col == 3 ? "LIST\r\nLinear\r\nLog\r\nDecibel" : col == 4 ? "BOOL" : "DOUBLE";
    }
};

void listShot() {
    QWidget window;
    window.setWindowTitle("Channels List");
    window.resize(760, 360);
    auto* view = new controls::ListView(&window);
    view->setGeometry(0, 0, 760, 360);
    // Timer and owner are declared before the list that points to them, so they are destroyed
    // after it.
    QTimer timer;
    Owner owner;
    controls::ListObject list;
    list.lv = view;
    list.tmr = &timer;
    list.frm = &owner;
    list.InitList();
    list.AllowListFilter = true;
    list.setCheckboxes(true);
    const char* columns[][3] = {{"Channel", "STRING", "1800"}, {"File", "STRING", "2200"},
                                {"Points", "LONG", "1000"},    {"Rate", "DOUBLE", "900"},
                                {"Units", "STRING", "800"},    {"Recorded", "DATE", "1500"}};
    for (auto& c : columns)
        list.AddColumnHeader(c[0], c[1], std::atoi(c[2]));
    std::string text;
    const char* names[] = {"Strain FL", "Strain FR", "Strain RL", "Accel Z",    "Accel Y",
                           "Load Axle", "Speed",     "Temp Oil",  "Strain Hub", "Torque"};
    // Varies the columns so that sorting and grouping show. For i = 4 the row is Accel Y with
    // 11000 points, rate 500, unit g and the time 2026-11-05 10:14. Ten rows at most keep the
    // minute at two digits.
    for (int i = 0; i < 10; ++i)
        text += std::string(names[i]) + "\tStrainGaugeRecording.quf\t" +
                std::to_string(8000 + i * 750) + "\t" + (i % 3 ? "500" : "1000") + "\t" +
                (i < 3   ? "ue"
                 : i < 5 ? "g"
                         : "kN") +
                "\t2026-11-0" + std::to_string(1 + i % 7) + " 10:1" + std::to_string(i) + "\r\n";
    list.ListString = text;
    list.UpdateList();
    list.lv_ColumnClick(4); // Points, descending
    list.setChecked(2, true);
    list.SelectRow(1, false);
    list.DeSelectList();
    // Picks and highlighted rows are set by separate calls, so rows 2 and 5 are given to both to
    // make them agree. This follows DeSelectList, which would otherwise clear them again.
    list.AddPick(2);
    list.AddPick(5);
    list.SelectRow(2, true);
    list.SelectRow(5, true);
    save(window, "list");
}

void gridShot() {
    controls::GridControl grid;
    Kinds kinds;
    grid.events = &kinds;
    grid.setWindowTitle("Grid");
    grid.EditAllowed = true;
    grid.InitGrid();
    grid.FixedRows = 1;
    grid.FixedCols = 1;
    grid.GetGridFromString("Channel\tLower\tUpper\tScale\tAlarm\r\n"
                           "Strain FL\t-1500\t1500\tLinear\tTrue\r\n"
                           "Strain FR\t-1500\t1500\tLinear\tTrue\r\n"
                           "Accel Z\t-20\t20\tLog\tFalse\r\n"
                           "Load Axle\t0\t85.5\tDecibel\tTrue\r\n"
                           "Speed\t0\t180\tLinear\tFalse\r\n");
    grid.FillGridSheet();
    grid.resize(560, 220);
    grid.show();
    // Puts the current cell on the Scale of Strain FR, a LIST cell, so the picture shows how a
    // cell with choices looks when current.
    grid.ctl()->setCurrentIndex(grid.ctl()->model()->index(2, 3));
    save(grid, "grid");
    // A letter page at 60 dots an inch, as the printer gets it.
    QImage page(int(8.5 * 60), 11 * 60, QImage::Format_RGB32);
    // A QImage made from a size has undefined pixels, so the paper has to be painted white first.
    page.fill(Qt::white);
    QPainter painter(&page);
    // The printable area is given twice in different units: here in twips, 1440 to the inch, and
    // below in pixels, 60 to the inch. Both mean 7.5 by 10 inches; on the 510 by 660 pixel page
    // that leaves a margin of 30 pixels on each side.
    const auto pages = grid.PrintedPages(7.5 * 1440, 10 * 1440);
    grid.PaintPage(painter, 60, pages.front(), QRectF(30, 30, 7.5 * 60, 10 * 60));
    // The painter must let go of the image before it is saved, and its own destructor would run
    // only at the end of the function.
    painter.end();
    page.save(folder + "/grid_page.png");
}

// A statistics table by columns, wider than the page: its second page
// across repeats the channel names beside the heading row.
void wideTablePageShot() {
    controls::GridControl grid;
    grid.InitGrid();
    grid.FixedRows = 1;
    grid.FixedCols = 0;
    std::string text = "Channel Name";
    for (const char* s : {"Minimum", "Maximum", "Mean", "RMS", "Std. Dev.", "Skewness", "Kurtosis",
                          "Crest Factor", "Samples", "Range", "Median", "First", "Last"})
        text += std::string("\t") + s;
    text += "\r\n";
    // The numbers are computed, so each run gives the same picture: row 1, column 1 is 48 - 1000,
    // shown as -952.125.
    for (int r = 1; r <= 6; ++r) {
        text += "SG" + std::to_string(r) + "_Strain";
        for (int c = 1; c <= 13; ++c)
            text += "\t" + std::to_string((r * 37 + c * 11) % 2000 - 1000) + ".125";
        text += "\r\n";
    }
    grid.GetGridFromString(text);
    grid.FillGridSheet();
    grid.resize(520, 260);
    grid.show();
    QApplication::processEvents();
    // Four inches is too narrow for the 14 columns, which forces the split across pages. The width
    // must match the 4 * 60 pixels passed to PaintPage below.
    const auto pages = grid.PrintedPages(4 * 1440, 10 * 1440);
    // Saves the first two pages at most, numbered from 1 in the file names; with fewer pages it
    // saves what there is.
    for (std::size_t i = 0; i < pages.size() && i < 2; ++i) {
        QImage page(int(5 * 60), 11 * 60, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        grid.PaintPage(painter, 60, pages[i], QRectF(30, 30, 4 * 60, 10 * 60));
        painter.end();
        page.save(folder + "/wide_table_page" + QString::number(i + 1) + ".png");
    }
}

// Shows the grid away from its top left corner, with the fixed heading row and time column in
// place beside scrolled cells.
void scrolledGridShot() {
    controls::GridControl grid;
    grid.InitGrid();
    grid.FixedRows = 1;
    grid.FixedCols = 1;
    std::string text = "Time";
    for (int c = 1; c <= 12; ++c)
        text += "\tStrain " + std::to_string(c);
    text += "\r\n";
    for (int r = 1; r <= 300; ++r) {
        // to_string gives six decimals and the cut keeps three: row 150 is 0.300000 and becomes
        // 0.300.
        text += std::to_string(r * 0.002).substr(0, 5);
        for (int c = 1; c <= 12; ++c)
            text += "\t" + std::to_string((r * 37 + c * 11) % 2000 - 1000);
        text += "\r\n";
    }
    grid.GetGridFromString(text);
    grid.FillGridSheet();
    grid.resize(520, 260);
    grid.show();
    QApplication::processEvents();
    // Done after the grid is shown and its events have run, as scrolling depends on the size of
    // the visible area. The target, row 150 of Strain 9, holds 5649 % 2000 - 1000 = 649.
    grid.ctl()->scrollTo(grid.ctl()->model()->index(150, 9));
    QApplication::processEvents();
    save(grid, "grid_scrolled");
}

void sheetShot() {
    auto object = std::make_shared<objects::keloObject>();
    object->Create("TestSheet");
    for (int i = 0; i < 2; ++i) {
        objects::keloObject channel;
        channel.Create("TestChan");
        channel.setValue("ChanName", -1, vb::Variant("Strain " + std::to_string(i + 1)));
        channel.setValue("FileName", -1, vb::Variant(std::string("run.quf")));
        keloObjectSetObject(object->Handle(), "Input", nullptr, i, channel.Handle());
    }
    controls::PrpSheetMDI sheet;
    sheet.LoadPropSheet(object);
    sheet.show();
    // Item 1 is an ordinary property, so the header and description are filled in; the group at
    // item 0 would leave the header empty.
    sheet.sheet.prp->selectItem(1);
    save(sheet, "property_sheet");
}

// Fills each dialog, then activates and grabs it without ShowModal, so no answer has to be queued.
// The small combo control gets a plain holder window, as it is not a dialog.
void dialogShots() {
    controls::frmGridEdit edit;
    edit.GetGridFromString("Name\tAlias\r\nStrain FL\tSG1\r\nStrain FR\tSG2\r\nAccel Z\tACC\r\n");
    edit.UserButtonCaption = "Clear Table";
    edit.activate();
    save(edit, "grid_edit");

    controls::frmOrderedList ordered;
    ordered.setWindowTitle("Select Statistics");
    ordered.ResetOrderedList();
    for (const char* c : {"Maximum", "Minimum", "Mean", "RMS", "Std Deviation", "Range"})
        ordered.AddCandidate(c);
    ordered.AddChoice("Mean");
    ordered.AddChoice("Maximum");
    ordered.frmHelpTopic = "statistics";
    ordered.StartOrderedList();
    save(ordered, "ordered_list");

    controls::frmInputBox input;
    input.setWindowTitle("Select Live Monitor");
    input.AddParam(controls::ctllistbox, "Live Monitor Type", "");
    // AddItem names no parameter, so the three items come straight after the list box and before
    // the text box is added.
    input.AddItem("StripChart", "Strip Chart");
    input.AddItem("XYPlot", "XY Plot");
    input.AddItem("Table", "Tabular (Selected Channels)");
    input.AddParam(controls::ctltextbox, "Title", "Front axle");
    input.activate();
    save(input, "input_box");

    controls::frmEditMultiLineStr text;
    text.setWindowTitle("Edit Run Descriptions");
    text.TxtString = "Run 1: cobblestones, 30 km/h\r\nRun 2: potholes, 20 km/h\r\nRun 3: highway";
    text.activate();
    save(text, "text_editor");

    QWidget holder;
    holder.setWindowTitle("Combo");
    auto* layout = new QVBoxLayout(&holder);
    layout->addWidget(new QLabel("File naming scheme"));
    // Created without a parent; the holder's layout makes it a child of holder, which then deletes
    // it.
    auto* combo = new controls::ComboControl;
    combo->AddItem("<Run>_<Chan>");
    combo->setText("Test_\"Run\"_");
    layout->addWidget(combo);
    holder.resize(300, 80);
    save(holder, "combo");
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when constructed. The
    // offscreen plugin needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    folder = argc > 1 ? argv[1] : QDir::currentPath();
    if (keloInit(1) != 1)
        return 1;
    auto& ctx = objects::context();
    // The root and the test classes have to exist before the pictures are made, since sheetShot
    // creates objects of those classes by name.
    ctx.root = keloObjectNew(0, "KELO");
    keloObjectRunPerl(ctx.root, controls_test::testClasses);
    objects::registerObjectClasses(automation::typeLibrary());
    shell::ScriptedUi ui;
    controls::ControlHost host;
    host.ui = &ui;
    controls::installHost(&host);
    listShot();
    gridShot();
    scrolledGridShot();
    wideTablePageShot();
    sheetShot();
    dialogShots();
    // The host is a local variable, so its pointer is withdrawn before it goes out of scope. The
    // engine closes in reverse order of its start: first the root object, then keloDestroy.
    controls::installHost(nullptr);
    keloObjectDelete(ctx.root);
    keloDestroy();
    return 0;
}
