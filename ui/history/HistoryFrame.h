#pragma once

#include <QDialog>
#include <QPoint>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The look of the program's dialogs for the history views: frameless, white with a grey rule, a grey
// header with the title and the close button, dragged by the header.
class QHistoryFrameDlg : public QDialog
{
    Q_OBJECT
public:
    QHistoryFrameDlg(const QString &objectName, const QString &title, QWidget *parent = nullptr);

    // Where the dialog's content goes.
    QVBoxLayout *body() const { return m_body; }
    // A push button in the program's style (the grey image button of the dialogs' "设置").
    static QPushButton *styledButton(const QString &text, const QString &objectName, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QVBoxLayout *m_body;
    QWidget *m_header;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
