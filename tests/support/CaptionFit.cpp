/*
 * Finds the captions that do not fit their controls. misfits checks the window as shown, then
 * turns the pages of its stacked widgets and lets the layout settle after each turn before
 * checking again. For a visible control, captionOf gives the texts and the room left once margins
 * are taken off, and textWidth gives the width a text needs at 72 dots per inch. A text that needs
 * more than it has becomes a line in the one list passed through the checks, where checkRows also
 * puts the cut rows of opened combo box lists.
 */
#include "CaptionFit.h"

#include "core/kvJL_core.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QToolButton>

namespace captionfit {

namespace {

// A paint device of 72 dots per inch: a point is a pixel on it.
const QPaintDevice *at72()
{
    // Made once, on the first call. One pixel is enough, since nothing is drawn: font metrics only
    // read the resolution, and 2835 dots per metre * 0.0254 comes to 72.
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(2835); // 72 per inch
        i.setDotsPerMeterY(2835);
        return i;
    }();
    return &image;
}

// The text as drawn, without its shortcut marks. Doubled ampersands are parked as character 1
// first, or the removal would take them too: "Save && &Quit" becomes "Save & Quit".
QString plain(const QString &caption)
{
    QString text = caption;
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(1), QLatin1Char('&'));
    return text;
}

// What the style adds around a text in a control of `type`.
int overhead(const QWidget *c, QStyle::ContentsType type, const QStyleOption &opt)
{
    // The style scales its margins with the font resolution, 72 per inch in
    // the program.
    constexpr int big = 1000;
    // The style is asked for the size around a content 1000 wide, too wide for a minimum button
    // width to hide the margins. An answer of 1024 on a 96 dpi screen means 24 there, and 24 * 72
    // / 96 = 18 here.
    const int atScreen = c->style()->sizeFromContents(type, &opt, QSize(big, 20), c).width() - big;
    return qRound(atScreen * 72.0 / c->logicalDpiX());
}

// height counts only when wraps is set, which only labels do. With texts left empty, check has
// nothing to measure and passes the control by.
struct Caption {
    QStringList texts;
    int room = 0;
    bool wraps = false;
    int height = 0;
};

// The texts a control shows and the room it has for them; no texts for a
// control that shows none.
Caption captionOf(QWidget *c)
{
    Caption k;
    if (auto *l = qobject_cast<QLabel *>(c)) {
        // Rich text is left out because its markup would be measured as if it were shown.
        if (l->text().isEmpty() || l->textFormat() == Qt::RichText
            || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
            return k;
        // A label treats an ampersand as a shortcut mark only when it has a buddy; otherwise it is
        // drawn and must be counted.
        k.texts << (l->buddy() ? plain(l->text()) : l->text());
        // A negative indent, Qt's default, counts as none.
        const int margins = 2 * l->margin() + qMax(0, l->indent());
        k.room = l->contentsRect().width() - margins;
        k.wraps = l->wordWrap();
        k.height = l->contentsRect().height() - 2 * l->margin();
    } else if (auto *b = qobject_cast<QPushButton *>(c)) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        if (b->isFlat()) opt.features |= QStyleOptionButton::Flat;
        k.texts << plain(b->text());
        k.room = b->width() - overhead(b, QStyle::CT_PushButton, opt);
    } else if (auto *b = qobject_cast<QToolButton *>(c)) {
        // Icon-only is Qt's default style, and such a button still shows its text when it has no
        // icon, so the text is measured then.
        if (b->arrowType() != Qt::NoArrow || b->toolButtonStyle() == Qt::ToolButtonIconOnly) {
            if (b->icon().isNull() || b->toolButtonStyle() == Qt::ToolButtonTextOnly) k.texts << plain(b->text());
        } else {
            k.texts << plain(b->text());
        }
        QStyleOptionToolButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.toolButtonStyle = b->toolButtonStyle();
        k.room = b->width() - overhead(b, QStyle::CT_ToolButton, opt);
    } else if (auto *b = qobject_cast<QCheckBox *>(c)) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        k.texts << plain(b->text());
        k.room = b->width() - overhead(b, QStyle::CT_CheckBox, opt);
    } else if (auto *b = qobject_cast<QRadioButton *>(c)) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        k.texts << plain(b->text());
        k.room = b->width() - overhead(b, QStyle::CT_RadioButton, opt);
    } else if (auto *g = qobject_cast<QGroupBox *>(c)) {
        k.texts << plain(g->title());
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.subControls = QStyle::SC_GroupBoxLabel;
        // The title starts where the style puts it and may run to the right edge.
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        k.room = g->width() - qMax(0, label.left()) - 2;
    } else if (auto *p = qobject_cast<QComboBox *>(c)) {
        // The chosen row shows in the box; the others in its list (below).
        k.texts << p->currentText();
        if (p->isEditable() && p->lineEdit()) {
            const QMargins m = p->lineEdit()->textMargins();
            k.room = p->lineEdit()->width() - m.left() - m.right() - 4; // the line edit's own padding
        } else {
            QStyleOptionComboBox opt;
            opt.initFrom(p);
            opt.editable = false;
            opt.frame = p->hasFrame();
            k.room = p->width() - overhead(p, QStyle::CT_ComboBox, opt);
        }
    }
    // A null string equals an empty one in Qt, so this drops empty texts too.
    k.texts.removeAll(QString());
    return k;
}

// The rows of a pop-up's list that its list cuts, when the list is opened.
void checkRows(QComboBox *p, QStringList &found)
{
    if (p->count() == 0 || !p->isEnabled()) return;
    QAbstractItemView *view = p->view();
    // Opened as the person opens it, and closed again.
    p->showPopup();
    // The list gets its final size while events run, so the width is read after this and before
    // the list is hidden.
    QCoreApplication::processEvents();
    const int listWidth = view->viewport()->width();
    p->hidePopup();
    // The item view's own text margin, on both sides: a metric of 2 takes 2 * (2 + 1) = 6 from the
    // width.
    const int margins = 2 * (p->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    for (int i = 0; i < p->count(); ++i) {
        const QString text = p->itemText(i);
        const int needs = textWidth(view->font(), text);
        if (text.isEmpty() || needs <= listWidth - margins) continue;
        const QString line = QStringLiteral("%1 row %2: %3 (needs %4, has %5)")
                                 .arg(p->objectName())
                                 .arg(i)
                                 .arg(text)
                                 .arg(needs)
                                 .arg(listWidth - margins);
        if (!found.contains(line)) found << line;
    }
}

// The misfits among the controls of `root` shown in `window`.
void check(QWidget *window, QWidget *root, QStringList &found)
{
    QList<QWidget *> controls = root->findChildren<QWidget *>();
    // findChildren leaves out root itself, which may be a control with a caption too.
    controls.prepend(root);
    for (QWidget *c : controls) {
        // Controls on a stack's other pages are hidden, so they are skipped here until misfits
        // turns to their page.
        if (c != window && !c->isVisibleTo(window)) continue;
        if (qobject_cast<QAbstractItemView *>(c->parentWidget())) continue; // a view's own editors
        if (auto *p = qobject_cast<QComboBox *>(c)) checkRows(p, found);
        const Caption k = captionOf(c);
        for (const QString &text : k.texts) {
            int needs = textWidth(c->font(), text);
            int has = k.room;
            // A wrapped text is judged by height: it is laid out in the room's width with
            // practically no limit below. From here needs and has are heights, so a text 45 high
            // in a label of 30 reads "needs 45, has 30".
            if (k.wraps) {
                const QRectF r = QFontMetricsF(c->font(), at72())
                                     .boundingRect(QRectF(0, 0, qMax(1, k.room), 1e6), Qt::TextWordWrap, text);
                if (r.height() <= k.height + 0.5) continue;
                needs = qCeil(r.height());
                has = k.height;
            } else if (needs <= has) {
                continue;
            }
            const QString line = QStringLiteral("%1: %2 (needs %3, has %4)")
                                     .arg(c->objectName().isEmpty() ? QString::fromLatin1(c->metaObject()->className())
                                                                    : c->objectName(),
                                          text)
                                     .arg(needs)
                                     .arg(has);
            // Controls with the same name, text and measures give the same line, which is listed
            // once.
            if (!found.contains(line)) found << line;
        }
    }
}

// Delivers the pending layout requests first, then the events that follow from them. Without it a
// page just turned to could be measured at its old sizes.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

} // namespace

// The old font is saved before the new one is set, so the destructor can put it back. Only the
// point size changes; the family and style stay.
ProgramFont::ProgramFont() : m_saved(QApplication::font())
{
    QFont base = m_saved;
    base.setPointSize(kvJL_core::kFontPoints);
    QApplication::setFont(base);
}

ProgramFont::~ProgramFont() { QApplication::setFont(m_saved); }

int textWidth(const QFont &font, const QString &text)
{
    // Rounded up, so a text 79.2 wide needs 80 and does not pass in a room of 79.
    return qCeil(QFontMetricsF(font, at72()).horizontalAdvance(text));
}

QStringList misfits(QWidget *window)
{
    QStringList found;
    settle();
    check(window, window, found);
    // Every page of every stack (tab widgets hold one too), each in turn.
    for (QStackedWidget *stack : window->findChildren<QStackedWidget *>()) {
        const int shown = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            // The page already showing was covered by the check of the whole window above.
            if (i == shown) continue;
            stack->setCurrentIndex(i);
            settle();
            if (stack->isVisibleTo(window)) check(window, stack->widget(i), found);
        }
        // Each stack goes back to its page before the next one is turned, so the others are seen,
        // and the caller gets the window back, as it was.
        stack->setCurrentIndex(shown);
    }
    settle();
    return found;
}

} // namespace captionfit
