#pragma once
// The toolkit's names as the editor's own controls (namespace VST::quendel) use them.
#include "controls/vst_control.h"

namespace VST::quendel {

using Controls::CBitmap;
using Controls::CColor;
using Controls::CControlListener;
using Controls::CCoord;
using Controls::CDrawContext;
using Controls::CMouseEventResult;
using Controls::CPoint;
using Controls::CRect;

} // namespace VST::quendel
