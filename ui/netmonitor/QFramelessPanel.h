#pragma once

class QWidget;

// The look of the frameless panels (enlarged monitor, placement editor dialogs): a white panel inside a
// five-pixel soft shadow, or plain white when maximised. Called from the panels' paintEvent.
void paintFramelessPanel(QWidget *widget, bool maximised);
