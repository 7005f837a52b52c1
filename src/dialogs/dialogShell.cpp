/*
 * Builds the pieces the small dialogs have in common and runs a finished dialog modally. A
 * dialog's constructor calls layout first, then adds its labels, separators and the row from
 * buttonPair to the layout it got back. The widgets belong to the parent they are given, so they
 * are deleted with the dialog, and nothing here keeps state between calls.
 */
#include "dialogShell.h"

#include "core/mModal.h"
#include "core/mbar_main.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogShell {

QVBoxLayout *layout(QDialog *dialog, QSize size)
{
    auto *lay = new QVBoxLayout(dialog);
    dialog->setFixedSize(size);
    dialog->setSizeGripEnabled(false);
    mbar_main::instance()->attach(dialog, mbar_main::Bar::KeysOnly);
    return lay;
}

QLabel *label(QWidget *parent, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QFrame *separator(QWidget *parent, const QString &name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption, bool isDefault)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setDefault(isDefault);
    return b;
}

QHBoxLayout *buttonRow(QWidget *left, QWidget *right)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(left);
    row->addWidget(right);
    return row;
}

QHBoxLayout *buttonPair(QDialog *dialog, const QString &name, const QString &confirm, QPushButton *out[2],
                        const std::function<void(int)> &action)
{
    out[0] = button(dialog, name + QStringLiteral("_0"), confirm, true);
    out[1] = button(dialog, name + QStringLiteral("_1"), QStringLiteral("Cancel"), false);
    // The handler copies action and i, because both are gone by the time a button is clicked. With
    // the dialog as context, the connection ends when the dialog is destroyed.
    for (int i = 0; i < 2; ++i) QObject::connect(out[i], &QPushButton::clicked, dialog, [action, i] { action(i); });
    return buttonRow(out[1], out[0]);
}

void runWithin(QDialog *dialog, QWidget *parent)
{
    // The flags are passed on because setParent without them clears the window type, which would
    // turn the dialog into a plain child widget inside parent.
    if (parent && dialog->parentWidget() != parent) dialog->setParent(parent, dialog->windowFlags());
    mModal::run(dialog, parent ? Qt::WindowModal : Qt::ApplicationModal);
}

} // namespace dialogShell
