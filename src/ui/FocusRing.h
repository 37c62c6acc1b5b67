#pragma once

class QWidget;

// Draws a ring around whatever has the keyboard focus in window, so a
// keyboard user always sees where it is: the forms' flat, styled buttons
// draw no focus of their own. The ring is a frame owned by window, drawn
// above its other children and never in the way of the mouse. It shows once
// a key is pressed and hides again on a mouse click.
void followFocusWithRing(QWidget *window);
