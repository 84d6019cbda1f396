/* Compiles the interface header as C, so its layout assertions hold for C plug-ins and hosts too. */
#include "vst/vst_interface.h"
