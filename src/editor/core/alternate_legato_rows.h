#pragma once
// The layer-level rows of the alternates and legato page: the values and switches of the
// current alternate and legato entry (nothing without one), the reset of the alternates'
// cycling, the legato bypass and the legato page switch.
#include "editor/core/dispatch_rows.h"

namespace VST::quendel::dispatch {

// List 2.
void alternate_first_integer(dispatch_call& call);
void alternate_first_percentage(dispatch_call& call);
void alternate_first_time(dispatch_call& call);
void alternate_second_time(dispatch_call& call);
void alternate_third_time(dispatch_call& call);
void alternate_second_integer(dispatch_call& call);
void alternate_second_percentage(dispatch_call& call);
void alternate_fourth_time(dispatch_call& call);
void alternate_hold_switch(dispatch_call& call);
void legato_first_time(dispatch_call& call);
void legato_second_time(dispatch_call& call);
void legato_third_time(dispatch_call& call);
void legato_first_curve(dispatch_call& call);
void legato_fourth_time(dispatch_call& call);
void legato_fifth_time(dispatch_call& call);
void legato_sixth_time(dispatch_call& call);
void legato_second_curve(dispatch_call& call);
void legato_first_percentage(dispatch_call& call);
void legato_second_percentage(dispatch_call& call);
void legato_on(dispatch_call& call);
void legato_page_switch(dispatch_call& call);

// List 3.
void alternate_fifth_time(dispatch_call& call);
void alternate_sixth_time(dispatch_call& call);
void alternate_on(dispatch_call& call);
void alternate_counter_switch(dispatch_call& call);
void alternate_reset(dispatch_call& call);
void legato_bypass(dispatch_call& call);

} // namespace VST::quendel::dispatch
