#include "frm_text_win.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QShortcut>

#include "controls/print_page.h"
#include "find_dialog.h"

#include "plots/plot_services.h"

namespace plots::ui {

namespace {

// The designed size of the window, in twips.
constexpr int kDesignedWidth = 7665, kDesignedHeight = 5190;

} // namespace

frmTextWin::frmTextWin(const std::shared_ptr<TextWin>& owner, QMdiArea* mdi)
    : GridChildWindow(mdi, owner->key, "frmTextWin", kDesignedWidth, kDesignedHeight),
      Text1(new QPlainTextEdit(this)), owner_(owner) {
    Text1->setObjectName("Text1");
    // A text window has no save: it takes no typing that closing it would
    // lose. The text is read, searched, selected and copied.
    Text1->setReadOnly(true);
    Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setFont(QFont("Liberation Mono", 10));
    egrid->setObjectName("egrid");
    // Ctrl+F: the Find dialog over this window's text.
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] { ShowFind(); });
    egrid->FixedRows = owner->FixedRows;
    egrid->FixedCols = owner->FixedCols;
    Resizing = false;
    layoutChildren();
}

void frmTextWin::setText(const std::string& text) {
    Text1->setPlainText(QString::fromStdString(text));
    text_ = text;
}

void frmTextWin::ShowText(const std::string& text) {
    Text1->show();
    egrid->hide();
    setText(text);
}

void frmTextWin::ShowGrid(const std::string& text, std::optional<bool> transpose) {
    Text1->hide();
    egrid->show();
    setText(text);
    if (auto o = owner()) {
        egrid->FixedRows = o->FixedRows;
        egrid->FixedCols = o->FixedCols;
        egrid->ScrollBars = o->ScrollBars;
    }
    egrid->GetGridFromString(text, transpose.value_or(false));
    egrid->FillGridSheet();
}

void frmTextWin::PrintGrid() {
    if (!Text1->isVisibleTo(this)) {
        egrid->PrintGrid();
        return;
    }
    // A plain text window has an empty grid behind its text: the text is
    // what the user sees and prints.
    const std::string refusal = controls::PrintPlainText(Text1->toPlainText(), Text1->font());
    if (!refusal.empty())
        if (auto* s = services())
            s->warningBox(refusal);
}

frmFind* frmTextWin::ShowFind() {
    static QPointer<frmFind> open;
    if (!open) {
        // The search runs over the text box of the text window that is active.
        open =
            new frmFind(window(),
                        [area = QPointer<QMdiArea>(subWindow() ? subWindow()->mdiArea() : nullptr),
                         self = QPointer<frmTextWin>(this)]() -> QPlainTextEdit* {
                            QMdiSubWindow* active = area ? area->activeSubWindow() : nullptr;
                            auto* form =
                                active ? qobject_cast<frmTextWin*>(active->widget()) : self.data();
                            return form && form->Text1->isVisible() ? form->Text1 : nullptr;
                        });
    }
    open->show();
    open->raise();
    return open;
}

void frmTextWin::activated() {
    auto o = owner();
    auto* s = services();
    if (!o || o->Closed || !s)
        return;
    try {
        s->textWins().Active = o;
        s->setActiveWindowKind("TextWin");
    } catch (const vb::Error&) {
        // The collection is gone: the program is ending.
    }
}

void frmTextWin::layoutChildren() {
    egrid->setGeometry(0, 0, width(), height());
    Text1->setGeometry(0, 0, width(), height());
}

void frmTextWin::FormResize() {
    // The window fits a small grid and never grows beyond its size.
    Resizing = true;
    egrid->resize(toPixels(this, egrid->GridWidth), toPixels(this, egrid->GridHeight));
    double width = egrid->GridWidth + 150, height = egrid->GridHeight + 500;
    if (windowWidth() < width) {
        width = windowWidth();
        height += 250; // room for the horizontal scroll bar
    }
    if (windowHeight() < height)
        height = windowHeight();
    if (normalState())
        setWindowSize(width, height);
    Resizing = false;
    layoutChildren();
}

namespace {

class TextWinProxy : public GridWindowProxy<frmTextWin, TextWinWindow> {
  public:
    using GridWindowProxy::GridWindowProxy;
    void ShowText(const std::string& text) override { live().ShowText(text); }
    void ShowGrid(const std::string& text, std::optional<bool> transpose) override {
        live().ShowGrid(text, transpose);
    }
    void SetBackColor(int32_t colour) override { live().SetBackColor(colour); }
    std::string text() const override { return live().text(); }
    void setText(const std::string& text) override { live().setText(text); }
    int32_t SelectedRow() const override { return live().egrid->SelectedRow(); }
    int32_t SelectedCol() const override { return live().egrid->SelectedCol(); }
};

} // namespace

frmTextWin* windowOf(TextWin& win) {
    auto* proxy = dynamic_cast<TextWinProxy*>(win.window());
    return proxy ? proxy->widget() : nullptr;
}

void installTextWinWindows(QMdiArea* mdi) {
    QPointer<QMdiArea> area(mdi);
    setTextWinWindowFactory(
        [area](const std::shared_ptr<TextWin>& owner) -> std::unique_ptr<TextWinWindow> {
            auto* form = new frmTextWin(owner, area);
            form->SetBackColor(owner->BackColor());
            return std::make_unique<TextWinProxy>(form);
        });
}

} // namespace plots::ui
