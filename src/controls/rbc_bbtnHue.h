#pragma once
// The colour button: holds a colour, shows it as a framed swatch in its icon
// and, when pressed, lets the user pick another in the system's colour
// picker. Every colour it takes goes on to the sample canvas its window names
// (hueSample); a colour the user confirmed raises hueChanged.
//
// The colour button `rbc_bbtnHue` and the folder button `rbc_bbtnDir` ask through core/mSystemDialog
// (`chooseColour`, `chooseFolder`): tests queue the answer and read the request (title, prompt, start).
#include "core/Hook.h"

#include <QColor>
#include <QToolButton>

class rbc_cnvsHue;

class rbc_bbtnHue : public QToolButton {
    Q_OBJECT
public:
    explicit rbc_bbtnHue(QWidget *parent = nullptr);

    Hook<rbc_cnvsHue *()> on_hueSample;
    Hook<void()> on_hueChanged;

    // The opening: the colour FFCCCC.
    virtual void Event_Open();
    // A press: the colour picker with the prompt "Choose a highlight colour.".
    virtual void Event_Action();

    // Stores the colour, redraws the swatch and passes it to the sample
    // canvas; raises no hueChanged (windows fill themselves with it).
    virtual void setHue(const QColor &colour);
    virtual QColor hue() const { return pHue; }

    // The picker (core/mSystemDialog, chooseColour) shows this prompt and
    // starts at the button's colour.
    static QString prompt() { return QStringLiteral("Choose a highlight colour."); }

protected:
    // Events.
    virtual rbc_cnvsHue *hueSample() { return on_hueSample(); }
    virtual void hueChanged() { on_hueChanged(); }

    // The swatch follows the button's size.
    void resizeEvent(QResizeEvent *event) override;

private:
    void hue_swatch();

    QColor pHue;
};
