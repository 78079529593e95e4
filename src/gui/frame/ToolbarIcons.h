#pragma once

#include <QIcon>
#include <QImage>

// The pictures of the main window's toolbar buttons, drawn in code:
// each at 16 and at 24 pixels on a grid of its own, so that both sizes are sharp, and at twice those
// sizes for screens with a device pixel ratio of 2. Flat colours with darker edges of the same hue, so
// that they read on light and on dark palettes alike.
enum class EToolbarIcon {
    UpOneLevel,
    CopyTo,
    MoveTo,
    Delete,
    Properties,
    ChangeView,
    Refresh,
    Connect,
    Disconnect,
    FindFiles,
    SwapPanes,
    CompareFolders,
    Transfers,
};

inline constexpr EToolbarIcon kAllToolbarIcons[] = {
    EToolbarIcon::UpOneLevel, EToolbarIcon::CopyTo,     EToolbarIcon::MoveTo,    EToolbarIcon::Delete,
    EToolbarIcon::Properties, EToolbarIcon::ChangeView, EToolbarIcon::Refresh,   EToolbarIcon::Connect,
    EToolbarIcon::Disconnect, EToolbarIcon::FindFiles,  EToolbarIcon::SwapPanes, EToolbarIcon::CompareFolders,
    EToolbarIcon::Transfers,
};

// The icon with pixmaps of 16, 24, 32 and 48 pixels; the disabled look is Qt's own.
QIcon ToolbarIcon(EToolbarIcon eIcon);

// One picture, nSize pixels square (16 or 24; any other size is the nearer design scaled), drawn with
// nScale device pixels per pixel (1 or 2).
QImage RenderToolbarIcon(EToolbarIcon eIcon, int nSize, int nScale = 1);
