// A numeric edit with two arrow buttons at its right edge that step the
// value up and down by Step within Min and Max (0 meaning no limit). The
// value is always limited and rounded, also while the user types.
#pragma once

#include "Editors/OrbelButtonEdit.h"

class TKArrowButton : public TKEditButton
{
    Q_OBJECT
public:
    explicit TKArrowButton(bool Up, QWidget *AOwner = nullptr);

    TColor ArrowColor() const { return FArrowColor; }
    void SetArrowColor(TColor Value);
    // The upper arrow takes the upper half (the extra pixel of an odd
    // height), the lower arrow the rest.
    void SetButtonBounds(int AWidth, int AHeight) override;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    bool FUp;
    TColor FArrowColor = clBlack;
};

class TKUpButton : public TKArrowButton
{
    Q_OBJECT
public:
    explicit TKUpButton(QWidget *AOwner = nullptr) : TKArrowButton(true, AOwner) {}
};

class TKDownButton : public TKArrowButton
{
    Q_OBJECT
public:
    explicit TKDownButton(QWidget *AOwner = nullptr) : TKArrowButton(false, AOwner) {}
};

class TKSpinEdit : public TKCustomButtonEdit
{
    Q_OBJECT
public:
    explicit TKSpinEdit(QWidget *Parent = nullptr);
    ~TKSpinEdit() override;

    double Min() const { return FMin; }
    // A new limit that changes the value reports the new value (ChangeValue).
    void SetMin(double Value);
    double Max() const { return FMax; }
    void SetMax(double Value);
    double Step() const { return FStep; }
    void SetStep(double Value) { FStep = Value; }
    // 0: whole numbers.
    int Precision() const { return FPrecision; }
    void SetPrecision(int Value) { FPrecision = Value; }

    TKUpButton *UpButton() const { return FUpButton; }
    TKDownButton *DownButton() const { return FDownButton; }
    // What the arrows do: the value moves by Step within the limits, rounded
    // to Precision, and is reported once.
    void StepUp() { DoStep(true); }
    void StepDown() { DoStep(false); }

    QString FilterChars(const QString &Text) const override;
    QString FormatDisplayText(const QString &Text) const override;
    QString GetAsValue() const override;
    void SetAsValue(const QString &Value) override;

protected:
    void ValidateChar(QChar &Key, const QString &Text, int SelStart) override;
    bool IsInputComplete(const QString &Text, int MaxLength) const override { return false; }
    void CreateButtons(TKEditButtonContainer *Container) override;

private:
    void DoStep(bool Up);

    double FMin = 0;
    double FMax = 0;
    double FStep = 1.0;
    int FPrecision = 0;
    TKUpButton *FUpButton = nullptr;
    TKDownButton *FDownButton = nullptr;
    QChar FDecimalSeparator;
};
