/*
 * Provides a message collected line by line, a folder picker and a modal editor for a multi-line
 * string. The editor takes its text from TxtString in activate(), so the string must be set before
 * that runs, and writes it back only when OK is clicked; Cancel leaves it as it was.
 */
#include "controls/small_dialogs.h"

#include <QKeySequence>
#include <QShortcut>

#include "controls/control_host.h"
#include "services/message_style.h"
#include "services/utilities.h"
#include "vbrt/conversions.h"

namespace controls {

int16_t MessageList::Show() {
    if (Style.isString())
        return 0;
    std::string text;
    // Each line gets a break, the last one too: "a" and "b" become "a\r\nb\r\n".
    for (const std::string& line : lines_)
        text += line + "\r\n";
    const shell::MessageStyle style = shell::DecodeMessageStyle(vb::CLng(Style));
    return shell::AnswerCode(shell::ShowStyledMessage(ui(), text, style, title));
}

std::string modFolder::BrowseForFolder(const std::string& title, const std::string& startFolder,
                                       bool newStyle) {
    // The start folder is passed on only if it exists.
    std::string start = !startFolder.empty() && shell::DirExists(startFolder) ? startFolder : "";
    return ui().BrowseForFolder(title, start, newStyle);
}

frmEditMultiLineStr::frmEditMultiLineStr(QWidget* parent)
    : ModalForm("frmEditMultiLineStr", parent), MultiBox(new QPlainTextEdit(this)),
      HelpButton(new QPushButton("Help", this)), OKButton(new QPushButton("OK", this)),
      CancelButton(new QPushButton("Cancel", this)) {
    setWindowTitle("Edit Text File");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    HelpButton->setToolTip("Get Help on this editing metadata.");
    OKButton->setToolTip("Exit dialog and save changes");
    CancelButton->setToolTip("Exit without saving");
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one of them.
    for (QPushButton* b : {HelpButton, OKButton, CancelButton})
        b->setAutoDefault(false);
    connect(OKButton, &QPushButton::clicked, this, [this] {
        // Lines come back with the breaks the caller's text used.
        QString text = MultiBox->toPlainText();
        // toPlainText() separates lines with "\n" alone, so "a\nb" goes back as "a\r\nb" when the
        // old text used that break or was empty. The old text must be tested before TxtString is
        // overwritten below.
        if (QString::fromStdString(TxtString).contains("\r\n") || TxtString.empty())
            text.replace("\n", "\r\n");
        TxtString = text.toStdString();
        OK = true;
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(HelpButton, &QPushButton::clicked, this, [this] { ui().ShowHelpTopic(HelpTopicStr); });
    resizeTwips(7830, 4815);
}

void frmEditMultiLineStr::activate() {
    MultiBox->setPlainText(QString::fromStdString(TxtString).replace("\r\n", "\n"));
}

void frmEditMultiLineStr::resizeEvent(QResizeEvent*) {
    int width = pixelsToTwips(this->width()), height = pixelsToTwips(this->height());
    // A window too small for the layout leaves the controls where they were.
    if (width <= 1920 || height <= 690)
        return;
    MultiBox->setGeometry(twipsToPixels(120), twipsToPixels(120), twipsToPixels(width - 225),
                          twipsToPixels(height - 690));
    // At a height of 4815 the text box ends at 4245, and the buttons run from 4350 to 4725.
    int top = twipsToPixels(height - 465), w = twipsToPixels(855), h = twipsToPixels(375);
    HelpButton->setGeometry(twipsToPixels(120), top, w, h);
    OKButton->setGeometry(twipsToPixels(width - 1920), top, w, h);
    CancelButton->setGeometry(twipsToPixels(width - 960), top, w, h);
}

} // namespace controls
