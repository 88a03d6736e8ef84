/*
 * Shows desktop-like shortcuts as small frameless tiles in the MDI area. The installed factory
 * makes an IconTile for a shortcut, which puts a FrmIcon in a sub-window and turns the shortcut's
 * twips into pixels and back. Mouse events go the other way: the tile drags its frame, opens the
 * popup or runs the shortcut through a weak pointer. A close asked for by the user is only queued
 * by key, and the tile really closes when its IconTile unloads it.
 */
#include "frm_icon.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>

#include "displays/plain_text.h"
#include "scripting/scripting_services.h"
#include "vbrt/conversions.h"

namespace scripting::ui {

namespace {

// The tile's fixed width, the description label's width within it, and the
// room above, below and for the lower label (twips).
constexpr double kTileWidth = 1500;
constexpr double kNameWidth = 1400;
constexpr double kNameTop = 100;
constexpr double kExtraHeight = 450;
constexpr double kHotLabelRise = 255;

// For example 0xFF8040 gives red 64, green 128 and blue 255.
QColor fromRgb(int32_t rgb) {
    // Windows RGB values keep red in the low byte.
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// Rounds to the nearest pixel: at 96 dpi a pixel is 15 twips, so 1400 twips become 93 pixels.
int px(const FrmIcon& tile, double twips) {
    return int(std::lround(twips / tile.twips()));
}

// The IconWindow a shortcut owns: the tile in its MDI frame.
class IconTile : public IconWindow {
  public:
    // The sub-window becomes the tile's parent, so deleting the frame deletes the tile too. Both
    // are held by QPointer, since the area can destroy them first.
    IconTile(UserIcon& owner, QMdiArea* area) {
        tile_ = new FrmIcon(owner);
        frame_ = area->addSubWindow(tile_, Qt::SubWindow | Qt::FramelessWindowHint);
        frame_->setProperty("formName", "frmIcon");
        frame_->setProperty("key", QString::fromStdString(owner.key));
        tile_->setProperty("formName", "frmIcon");
        tile_->setProperty("key", QString::fromStdString(owner.key));
        // The area maximizes a window activated while another is maximized;
        // a tile keeps its own size.
        QObject::connect(
            frame_, &QMdiSubWindow::windowStateChanged, frame_,
            [frame = frame_.data(), tile = tile_.data()](Qt::WindowStates, Qt::WindowStates now) {
                // showNormal changes the state again and re-enters this handler, but then neither
                // flag is set and it stops there.
                if (now & (Qt::WindowMaximized | Qt::WindowMinimized)) {
                    frame->showNormal();
                    frame->resize(tile->size());
                }
            });
        frame_->show();
    }
    ~IconTile() override { unload(); }

    void setCaption(const std::string& caption) override {
        if (frame_)
            frame_->setWindowTitle(QString::fromStdString(caption));
    }
    void setColors(int32_t fore, int32_t back) override {
        if (tile_)
            tile_->setColors(fore, back);
    }
    void setTexts(const std::string& description, const std::string& hotLabel) override {
        if (!tile_)
            return;
        tile_->setTexts(description, hotLabel);
        // Fixed: cascading and tiling the windows move a tile but do not
        // stretch it.
        frame_->setFixedSize(tile_->size());
    }
    // The measures are in twips and read 0 once the frame is gone.
    double left() const override { return frame_ ? frame_->x() * tile_->twips() : 0; }
    double top() const override { return frame_ ? frame_->y() * tile_->twips() : 0; }
    double width() const override { return frame_ ? frame_->width() * tile_->twips() : 0; }
    double height() const override { return frame_ ? frame_->height() * tile_->twips() : 0; }
    void move(double left, double top) override {
        if (frame_)
            frame_->move(px(*tile_, left), px(*tile_, top));
    }
    bool visible() const override { return frame_ && frame_->isVisible(); }
    void setVisible(bool visible) override {
        if (frame_)
            frame_->setVisible(visible);
    }
    // Position 0 is the front; any other value sends the tile to the back.
    void zOrder(int position) override {
        if (!frame_)
            return;
        if (position == 0)
            frame_->raise();
        else
            frame_->lower();
    }
    void unload() override {
        if (!frame_)
            return;
        // Without this flag the tile would refuse the close and queue a request instead.
        tile_->closeAccepted = true;
        frame_->close();
        // Later: the tile may be inside one of its own event handlers.
        frame_->deleteLater();
        // Cleared at once, so a second unload, such as the destructor's, does nothing while the
        // deletion is pending.
        frame_ = nullptr;
    }

  private:
    QPointer<QMdiSubWindow> frame_;
    QPointer<FrmIcon> tile_;
};

} // namespace

// The shortcut is held weakly, so the tile does not keep it alive; it must be owned by a
// shared_ptr for lock to succeed. The key is copied so that closeEvent works without the shortcut.
FrmIcon::FrmIcon(UserIcon& owner, QWidget* parent)
    : QWidget(parent), owner_(owner.weak_from_this()), key_(owner.key) {
    setAutoFillBackground(true);
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    scriptName_ = displays::PlainLabel(this);
    scriptName_->setObjectName("ScriptName");
    scriptName_->setWordWrap(true);
    scriptName_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    hotLabel_ = displays::PlainLabel(this);
    hotLabel_->setObjectName("HotLabel");
    hotLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The tile takes the labels' mouse events: they behave as the tile does.
    for (QLabel* label : {scriptName_, hotLabel_}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAutoFillBackground(false);
    }
}

// An inch has 1440 twips, which makes 15 for each pixel at 96 dpi and 12 at 120 dpi.
double FrmIcon::twips() const {
    return 1440.0 / logicalDpiX();
}

// The description is wrapped at a fixed width and its height sets the tile's. At 96 dpi a
// description 26 pixels high gives a tile of 100 by 56, with the lower label from 39 to the bottom
// edge.
void FrmIcon::setTexts(const std::string& description, const std::string& hotLabel) {
    scriptName_->setText(QString::fromStdString(description));
    const int nameWidth = px(*this, kNameWidth);
    const int nameHeight = scriptName_->heightForWidth(nameWidth);
    scriptName_->resize(nameWidth, nameHeight);
    const int height = nameHeight + px(*this, kExtraHeight);
    const int width = px(*this, kTileWidth);
    resize(width, height);
    hotLabel_->setText(QString::fromStdString(hotLabel));
    hotLabel_->setGeometry(0, height - px(*this, kHotLabelRise), width, px(*this, kHotLabelRise));
    // Centred as whole twips, the remainder of the halving dropped.
    const int32_t nameLeft = (int32_t(kTileWidth) - vb::CLng(vb::Variant(kNameWidth))) / 2;
    // (1500 - 1400) / 2 = 50 twips, which is 3 pixels at 96 dpi.
    scriptName_->move(px(*this, nameLeft), px(*this, kNameTop));
}

void FrmIcon::setColors(int32_t fore, int32_t back) {
    QPalette p = palette();
    p.setColor(QPalette::Window, fromRgb(back));
    setPalette(p);
    // Only the text colour is set here: the labels do not fill their background, so the tile's
    // colour shows through.
    for (QLabel* label : {scriptName_, hotLabel_}) {
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, fromRgb(fore));
        label->setPalette(lp);
    }
}

void FrmIcon::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressedAt_ = event->position().toPoint();
    } else if (event->button() == Qt::RightButton) {
        if (auto owner = owner_.lock())
            owner->ShowPopup();
    }
}

void FrmIcon::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    QWidget* frame = parentWidget() ? parentWidget() : this;
    // The position is relative to the tile, which moves along, so each step adds only the new
    // distance. Pressed at x 10 and dragged to 14, the frame moves 4 and the pointer is at 10
    // again.
    frame->move(frame->pos() + (event->position().toPoint() - pressedAt_));
}

void FrmIcon::mouseDoubleClickEvent(QMouseEvent* event) {
    // The lower label lets mouse events through to the tile, so its area has to be excluded by
    // position.
    if (event->button() != Qt::LeftButton || hotLabel_->geometry().contains(event->pos()))
        return;
    // Played after the event: a workspace it loads closes this tile.
    QTimer::singleShot(0, [weak = owner_] {
        if (auto owner = weak.lock())
            owner->Run();
    });
}

void FrmIcon::closeEvent(QCloseEvent* event) {
    if (closeAccepted) {
        event->accept();
        return;
    }
    // The window stays open for now; the services get the key and deal with the close later.
    event->ignore();
    if (auto* s = services())
        s->queueWindowClose(key_);
}

// The factory can outlive the area, and then returns null instead of a window.
void installIconWindows(QMdiArea* area) {
    QPointer<QMdiArea> where(area);
    setIconWindowFactory([where](UserIcon& owner) -> std::unique_ptr<IconWindow> {
        if (!where)
            return nullptr;
        return std::make_unique<IconTile>(owner, where);
    });
}

} // namespace scripting::ui
