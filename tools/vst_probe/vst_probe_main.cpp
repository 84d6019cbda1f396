// oberlune-vst-probe: asks one plug-in file who it is, for the plug-in scan of the host side.
// Installed beside the plug-in; the scan starts it once per newly found plug-in.
#include "vsthost/vst_probe.h"

int main(int argc, char** argv) { return vst::probe_main(argc, argv); }
