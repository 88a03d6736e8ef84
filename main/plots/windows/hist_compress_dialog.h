// frmHistCompress: the modal histogram dimension dialog.
#pragma once

class QWidget;

namespace objects {
class Channel;
}

namespace plots::ui {

// True when the user ended it with OK and the choice was stored.
bool runHistogramDimensionDialog(objects::Channel& channel, QWidget* parent);

} // namespace plots::ui
