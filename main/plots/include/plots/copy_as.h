// frmCopyAs without widgets: the selected channels copied to the clipboard as
// their data or as a table of their metadata, optionally also shown in a grid
// window. The settings and the window's position live in the workspace.
#pragma once

#include <functional>

namespace plots {

// modMain.CopyChannelsAsData(withHeader, createGrid): the data copy belongs to
// the shell; until it installs one, "As Data" says it is not there.
using CopyAsDataHandler = std::function<void(bool withHeader, bool createGrid)>;
void setCopyAsDataHandler(CopyAsDataHandler handler);

class CopyAsModel {
  public:
    // The option buttons: with no stored choice neither is selected.
    bool asData = false, asMetadata = false;
    bool addHeader = false, byRows = false, createGrid = false;
    // Twips; the window keeps its designed size, so only left and top are read.
    double left = 0, top = 0;

    // The settings and position from the workspace ("AsData", "AddHeader",
    // "ByRows", "CreateGrid", "CopyAsPosition").
    void Load();
    // The enable rule of the check boxes.
    bool addHeaderEnabled() const { return asData; }
    bool byRowsEnabled() const { return asMetadata; }
    void chooseData() { asData = true, asMetadata = false; }
    void chooseMetadata() { asData = false, asMetadata = true; }
    // Copies the selection (a message when nothing is selected); the dialog stays.
    void Copy();
    // OK: the settings into the workspace.
    void StoreSettings() const;
    // Every close: the window's left, width, top and height in twips.
    static void StorePosition(double left, double width, double top, double height);
};

} // namespace plots
