#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TfrmProgress;
}

// A wait window: a text and a progress bar, borderless and on top of the
// main window, centred on it. It repaints at once when changed, so progress
// shows while its caller runs a long loop on the one thread.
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

private:
    std::unique_ptr<Ui::TfrmProgress> ui;
};
