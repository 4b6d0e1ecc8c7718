#include "TextFit.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace TextFit {

int lineEditWidth(const QLineEdit *edit, const QString &text)
{
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    const QMargins margins = edit->textMargins();
    // QLineEdit keeps 2 px beside its text on each side; the clear button takes an icon's width and a bit.
    int width = edit->fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + 2 * 2;
    if (edit->isClearButtonEnabled())
        width += edit->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, edit) + 8;
    // The style adds its frame and padding.
    const QSize contents(width, edit->fontMetrics().height());
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, contents, edit).width();
}

void keepLabelsWhole(QWidget *root)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->wordWrap() || label->minimumWidth() <= 0)
            continue;
        const int whole = label->minimumSizeHint().width();
        if (whole > label->minimumWidth() && whole <= label->maximumWidth())
            label->setMinimumWidth(whole);
    }
}

} // namespace TextFit
