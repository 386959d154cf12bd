/*
 * Creates and adjusts the window's controls through small helpers over the Make template, which
 * sets parent, name and place. Work that depends on the final screen is put off by OnFirstShow,
 * whose event filter waits for the page's first show event and then removes itself.
 */
#include "ui/makecontrols.h"

#include <QEvent>
#include <QFrame>
#include <utility>

void FitToText(QWidget* w) {
    w->resize(qMax(w->width(), w->sizeHint().width()), w->height());
}

void OnFirstShow(QWidget* page, std::function<void()> fit) {
    class Watcher : public QObject {
    public:
        // The page owns the watcher, so a page that is never shown still frees it.
        Watcher(QWidget* page, std::function<void()> fit) : QObject(page), m_fit(std::move(fit)) {
            page->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show && watched == parent()) {
                // Removed before the call, so that a show event raised inside m_fit cannot run it
                // twice. The watcher is still executing here, hence deleteLater instead of delete.
                watched->removeEventFilter(this);
                m_fit();
                deleteLater();
            }
            // The event is passed on, so the page handles its show event as usual.
            return false;
        }

    private:
        std::function<void()> m_fit;
    };
    new Watcher(page, std::move(fit));
}

QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& text) {
    QLabel* l = Make<QLabel>(parent, name, x, y, w, h);
    l->setText(text);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

QString Tip(QString text) {
    return text.replace(u'\r', u'\n');
}

void RaisedPanel(QFrame* f) {
    f->setFrameStyle(QFrame::Panel | QFrame::Raised);
    f->setAutoFillBackground(true);
}

void ReadOnlyField(QLineEdit* e) {
    e->setReadOnly(true);
}

TCheckBox* MakeCheck(QWidget* parent, const char* name, QRect place, const QString& text,
                     const QString& tip) {
    TCheckBox* c = Make<TCheckBox>(parent, name, place.x(), place.y(), place.width(), place.height());
    c->setText(text);
    c->setToolTip(Tip(tip));
    return c;
}
