// The window of an analysis dialog that draws its own form: the form held by
// an MDI sub-window when the program gives an area, else a window of its
// own; and the window members every analysis dialog has (shown, caption,
// place in twips, in front) done once over it.
//
// Ownership: the sub-window owns the form while there is one; deleting the
// sub-window (deleteFrame) deletes the form with it.
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

#include "analysis/analysis_dialog.h"

namespace analysis {

class FramedDialog : public AnalysisDialog {
  public:
    bool visible() const override;
    void setVisible(bool visible) override;
    std::string caption() const override;
    void setCaption(const std::string& caption) override;
    float left() const override;
    float top() const override;
    void move(float left, float top) override;
    void bringToFront() override;

    // The sub-window, or the form on its own.
    QWidget* window() const;

  protected:
    explicit FramedDialog(QMdiArea* area) : area_(area) {}

    // The form the window shows; set once it is built.
    void setFramedForm(QWidget* form) { framedForm_ = form; }
    // Puts the form into a sub-window of the area, once; none when there is
    // no area (or no form). The sub-window has `flags`, by default a frame
    // without minimise and maximise buttons. The user's close box asks
    // `closeBox` first: false keeps the window (a deferred close); the
    // program's own close (deleteFrame) goes through.
    QMdiSubWindow* frameForm(std::function<bool()> closeBox, Qt::WindowFlags flags = {});
    // Deletes the sub-window and the form with it; false when there was none.
    bool deleteFrame();
    QMdiArea* area() const { return area_; }
    QWidget* frame() const { return frame_; }

  private:
    QPointer<QMdiArea> area_;
    QPointer<QWidget> framedForm_;
    QPointer<QWidget> frame_;
};

} // namespace analysis
