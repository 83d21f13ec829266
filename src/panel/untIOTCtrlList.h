#pragma once
// The control panel of the selected device: a side panel that slides in from
// the right edge of its owner and lists one row per channel, grouped by kind
// under a header each (outputs, inputs, PWM, registers, infrared). It keeps
// the device's panel options (output locks, touch mode) and funnels every
// click of every row, and of its two title buttons, into OnIOTCtrlClick.
// It sends nothing to the device itself.

#include "untPublic.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPropertyAnimation;
class QScrollArea;
class QVBoxLayout;
class TImageButton;
class TIOTCtrlRow;
class TZEL_IOTInCtrl;
class TZEL_IOTOutCtrl;
class TZEL_IOTPWMCtrl;
class TZEL_IOTREGCtrl;
class TZEL_IOTRedCtrl;

// The control clicked last: its number within its kind and the kind. A title
// button stores 65535 (-1 in 16 bits) and IO_NIL.
struct TNowCtrl {
    quint16 TypeIndex = 0;
    TIOTYPE IOType = IO_NIL;
};

class TZEL_IOTCtrlList : public QWidget {
    Q_OBJECT
public:
    static constexpr int PanelWidth = 360;
    static constexpr int SlideMs = 300;

    // Parked just right of the owner's right edge, as tall as the owner.
    explicit TZEL_IOTCtrlList(QWidget *AOwner);

    // Replaces the whole content by the given number of rows of each kind.
    void Add(int AOut, int AIn, int APWM, int AREG, int ARed);
    // Appends a not learned row for device slot N (from 1); N = 0 is ignored.
    void AddRed(Byte N);
    // Removes the row of slot N (from 1) and renumbers the slots after it;
    // the "Infrared" header goes with the last slot.
    void RemoveRed(Byte N);
    // Shows every output on or off (the device is not asked).
    void OutAll(bool AisON);
    // Puts the panel at its resting place for the owner's present size.
    void CtrlListResize();
    // Shows the list from its first row.
    void ScrollToTop();

    // TouchMode as stored; LockArr with one entry per output row.
    TDevParam DevParam() const;
    // Stores the options; in jog mode shows every output off; sets every
    // output row's mode. The locks reach the rows with the next Add.
    void setDevParam(const TDevParam &value);

    bool Appeared() const { return FAppeared; }
    // Slides in (true) or out over 300 ms and returns at once.
    void setAppeared(bool value);
    // As setAppeared; `then` runs once the slide has ended or been taken
    // over by another, at once when there is nothing to slide. No nested
    // event loop: the window stays live meanwhile.
    void setAppearedWait(bool value, const QObject *context, std::function<void()> then);

    TImageButton *Img_Light() const { return FImg_Light; }

    // The row of that kind and number, or nullptr outside the kind's range
    // (always for IO_NIL).
    TIOTCtrlRow *Items(TIOTYPE kind, int Index) const;
    TZEL_IOTOutCtrl *OutItems(int Index) const;
    TZEL_IOTInCtrl *InItems(int Index) const;
    TZEL_IOTPWMCtrl *PWMItems(int Index) const;
    TZEL_IOTREGCtrl *REGItems(int Index) const;
    TZEL_IOTRedCtrl *RedItems(int Index) const;

    // The number of rows of that kind; 0 for IO_NIL.
    int Count(TIOTYPE kind) const { return kind < KindCount ? FCounts[kind] : 0; }
    int OutCount() const { return FCounts[IO_OUT]; }
    int InCount() const { return FCounts[IO_IN]; }
    int PWMCount() const { return FCounts[IO_PWM]; }
    int REGCount() const { return FCounts[IO_REG]; }
    int RedCount() const { return FCounts[IO_Red]; }

    // The list's rows in order, headers included.
    int rowCount() const { return static_cast<int>(FRows.size()); }
    QWidget *rowAt(int row) const { return FRows.value(row); }

    TNowCtrl NowCtrl;

signals:
    void OnIOTCtrlClick(QObject *Sender, int Index, int Tag, TIOTYPE AIOType);
    void OnIOTJogMode(int Index, bool isOn);

protected:
    void changeEvent(QEvent *event) override;

private:
    static constexpr int KindCount = IO_NIL;

    void buildTitle();
    void clearRows();
    void appendRow(QWidget *row);
    void appendHeader(TIOTYPE kind);
    void appendKind(TIOTYPE kind);
    TIOTCtrlRow *createRow(TIOTYPE kind, int index);
    TZEL_IOTRedCtrl *createRedRow(int index, bool studied);
    void removeRow(int row);

    int ownerWidth() const;
    int restingX(bool appeared) const;
    void slideTo(bool appeared);

    void ctrlClick(QObject *Sender, int Index, int Tag, TIOTYPE AIOType);
    void rememberLock(int index, bool locked);

    TDevParam FDevParam;
    QScrollArea *FLstbx;
    QVBoxLayout *FRowLayout = nullptr;
    QList<QWidget *> FRows;
    QWidget *Frctngl_Title;
    TImageButton *FImg_Light;
    TImageButton *FImg_Edit;
    QLabel *FLbl_Name;
    QPropertyAnimation *FSlide;
    bool FAppeared = false;
    int FCounts[KindCount] = {};
};
