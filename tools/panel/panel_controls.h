#pragma once
// Each control of the panel: it queues what the viewer needs and follows it
// at once, so the window shows the new state while the messages are on their
// way. They do nothing unless the panel is ready (the viewer answered, the
// state known, no script playing) except where said.

#include "tools/panel/panel_state.h"

// Any mode 0 ... 4; the same one again resets it, as the viewer does. Also
// works while the state is unknown: it makes it known again.
void chooseMode(PanelState* state, int mode);
void toggleSolid(PanelState* state);
void toggleObject(PanelState* state);
void toggleControls(PanelState* state);
void setElevation(PanelState* state, int code);
void setAzimuth(PanelState* state, int code);
// Taper and bend: 0 the amount (rate), 1 the centre; twist: 0 the angle.
// Switching the edited parameter costs a status query; its reply sets the
// slider to what the viewer holds.
void setParameter(PanelState* state, int parameter, int code);
// Taper and bend: make the other parameter the edited one (the query).
void switchParameter(PanelState* state);
// Surface and ffd: select a coordinate of a point (a status query, whose
// reply moves the displacement slider), and set its displacement.
void selectPoint(PanelState* state, int point, int coord);
void setDisplacement(PanelState* state, int code);
void quitViewer(PanelState* state);

// Keep the camera across mode changes (on at the start).
void toggleKeepCamera(PanelState* state);

enum PanelSlider { SliderElevation, SliderAzimuth, SliderAmount, SliderCentre, SliderDisplacement };
// Puts one slider at rest: the camera at 0, the amount at the mode's reset
// value, the centre at exactly 0 (through the mode, keeping the rest of the
// state: no value sets exactly 0), the selected coordinate at its rest.
void resetSlider(PanelState* state, PanelSlider slider);
// Every point of the present net at rest, the camera and the rest kept.
void resetNet(PanelState* state);
// The camera at elevation 0 and turn 0, the shape kept.
void resetView(PanelState* state);
