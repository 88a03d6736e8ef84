/*
 * Searches the text box that a callback names and selects the match there. The search options live
 * in one static FindSettings, so they outlast the dialog, which is deleted on close. Each search
 * hands FindNext the box's text and current selection as Latin-1 bytes, then turns the result back
 * into a cursor selection.
 */
#include "find_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>

#include "displays/plain_text.h"
#include "grid_child_window.h"
#include "plots/plot_services.h"

namespace plots::ui {

// One instance for the whole program, created on first use; all find dialogs read and write the
// same settings.
FindSettings& frmFind::settings() {
    static FindSettings s;
    return s;
}

frmFind::frmFind(QWidget* parent, std::function<QPlainTextEdit*()> target)
    : QDialog(parent), target_(std::move(target)) {
    setObjectName("frmFind");
    setWindowTitle("Find");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* label = displays::PlainLabel("Fi&nd What:");
    Text1 = new QLineEdit;
    Text1->setToolTip("Text to Find");
    label->setBuddy(Text1);
    chkCase = new QCheckBox("Match &Case");
    chkCase->setToolTip("Case Sensitivity");
    auto* frame = new QGroupBox("Direction");
    optDirection[0] = new QRadioButton("&Up");
    optDirection[0]->setToolTip("Search to Beginning of Document");
    optDirection[1] = new QRadioButton("&Down");
    optDirection[1]->setToolTip("Search to End of Document");
    auto* directions = new QHBoxLayout(frame);
    directions->addWidget(optDirection[0]);
    directions->addWidget(optDirection[1]);
    cmdFind = new QPushButton("&Find");
    cmdFind->setToolTip("Start Search");
    cmdFind->setDefault(true);
    cmdcancel = new QPushButton("Cancel");
    cmdcancel->setToolTip("Return to Notepad");

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(Text1, 0, 1);
    grid->addWidget(cmdFind, 0, 2);
    grid->addWidget(chkCase, 1, 0);
    grid->addWidget(frame, 1, 1);
    grid->addWidget(cmdcancel, 1, 2);

    // A new dialog starts empty and unchecked, on the last direction.
    FindSettings& s = settings();
    cmdFind->setEnabled(false);
    // Only 1 selects Down; any other stored value falls back to Up.
    optDirection[s.FindDirection == 1 ? 1 : 0]->setChecked(true);
    connect(Text1, &QLineEdit::textChanged, this, [this](const QString& text) {
        settings().FindTextChanged = true;
        cmdFind->setEnabled(!text.isEmpty());
    });
    connect(chkCase, &QCheckBox::clicked, this,
            [this] { settings().MatchCase = chkCase->isChecked() ? 1 : 0; });
    // The loop index is the direction value itself: 0 is Up, 1 is Down. It is captured by value
    // because the handlers run long after the loop.
    for (int16_t i = 0; i < 2; ++i)
        connect(optDirection[i], &QRadioButton::clicked, this,
                [i] { settings().FindDirection = i; });
    connect(cmdFind, &QPushButton::clicked, this, [this] { find(); });
    connect(cmdcancel, &QPushButton::clicked, this, [this] {
        settings().FindText = Text1->text().toStdString();
        settings().MatchCase = chkCase->isChecked() ? 1 : 0;
        close();
    });
    setFixedSize(sizeHint().expandedTo(QSize(toPixels(this, 4950), toPixels(this, 1395))));
}

void frmFind::find() {
    FindSettings& s = settings();
    // The search text needs the same one-byte encoding as the box's text below, or characters such
    // as é would be two bytes here and one there and never match.
    s.FindText = Text1->text().toLatin1().toStdString();
    // The callback is asked at every search, so the dialog holds no pointer to a text box that may
    // have closed meanwhile.
    QPlainTextEdit* box = target_ ? target_() : nullptr;
    // A grid or no text window has no text to search.
    if (!box)
        return;
    QTextCursor cursor = box->textCursor();
    FindTarget t;
    t.selStart = cursor.selectionStart();
    t.selLength = cursor.selectionEnd() - cursor.selectionStart();
    // One byte a character, so positions match the box's.
    t.text = box->toPlainText().toLatin1().toStdString();
    if (!FindNext(s, t)) {
        // The message is built from the UTF-8 form of the text; the Latin-1 form is put back
        // afterwards for the next search.
        s.FindText = Text1->text().toStdString();
        if (auto* services = plots::services())
            services->messageBox(CannotFindMessage(s));
        s.FindText = Text1->text().toLatin1().toStdString();
        return;
    }
    // The first call drops the old anchor, the second extends from the new one: start 4 and length
    // 3 select positions 4 to 7.
    cursor.setPosition(t.selStart);
    cursor.setPosition(t.selStart + t.selLength, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
}

} // namespace plots::ui
