#include "shell/services/TfrmProgress.h"

#include "ui_TfrmProgress.h"

#include <QScreen>
#include <cmath>

TfrmProgress::TfrmProgress(QWidget* centreOn)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::TfrmProgress>())
{
    ui->setupUi(this);
    adjustSize();
    const QRect area = (centreOn && centreOn->isVisible()) ? centreOn->frameGeometry()
                                                            : screen()->availableGeometry();
    move(area.center() - rect().center());
}

TfrmProgress::~TfrmProgress() = default;

int TfrmProgress::Position() const
{
    return ui->p1->value();
}

void TfrmProgress::SetPosition(double position)
{
    ui->p1->setValue(int(std::lround(position)));
}

void TfrmProgress::SetMax(int max)
{
    ui->p1->setMaximum(max);
}

int TfrmProgress::Max() const
{
    return ui->p1->maximum();
}

void TfrmProgress::SetText(const QString& text)
{
    if (!text.isEmpty())
        ui->lbl1->setText(text);
}

QString TfrmProgress::Text() const
{
    return ui->lbl1->text();
}
