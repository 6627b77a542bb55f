#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TfrmProgress;
}

// A wait window: a text and a progress bar, borderless and on top of the
// main window, centred on it. It is shown by a caller that goes on with a
// long sequence on the one thread (controller exchanges, sleeps) without
// returning to the event loop: ShowPainted returns once the window is on the
// screen with its text and bar, and PaintNow puts a change there at once.
class TfrmProgress : public QWidget
{
    Q_OBJECT
public:
    // parent: the window to centre on (not an owner: the wait list owns it).
    explicit TfrmProgress(QWidget* centreOn = nullptr);
    ~TfrmProgress() override;

    int Position() const;
    // The bar's position, rounded to an integer.
    void SetPosition(double position);
    void SetMax(int max);
    int Max() const;
    // An empty text leaves the label as it is.
    void SetText(const QString& text);
    QString Text() const;

    // Shows the window and lets the window system map and expose it: the
    // window system's events and posted events are processed until it is
    // exposed, at most kExposeLimitMs, then it is painted. No timer fires
    // meanwhile and no input is taken (the input is
    // kept until the event loop runs again).
    void ShowPainted();
    // The window's text and bar painted on the screen at once (a window the
    // window system has not exposed yet gets one more pass of its events).
    void PaintNow();
    // The window system shows the window.
    bool Exposed() const;

    // How long ShowPainted waits at most for the window system: it maps and
    // exposes a window within milliseconds, a window manager's placement
    // included. Its caller's controller meanwhile reads no frames, which
    // fill the socket within about a second.
    static constexpr int kExposeLimitMs = 250;

private:
    std::unique_ptr<Ui::TfrmProgress> ui;
};
