#pragma once
// The protected store: named items of secrets and installation settings. It
// keeps the automatic-login password digest and the report server's account.
//
// A request may take as long as a person takes to answer the store's unlock
// prompt: the waiting calls keep the event loop running until the store
// answers, as long as its prompt stays open, and give up only on a store that
// has not answered for kTimeoutMs with no prompt of it open. A call to the store
// that timed out (`NoAnswer`) is made again while the wait goes on.
// A write or removal given up on that completes afterwards is undone: the item
// goes back to what the last answered request left, as its caller was told.
//
// `mCredentials` holds named items (`lookItem`/`writeItem`/`removeItem`; a store overrides
// `startLook`/`startWrite`/`startRemove`, which answer once, at once or later; `readItem` is `lookItem` found);
// `read`/`write`/`remove` are the automatic-login digest. A request waits (event loop running) for the store's
// answer, as long as its unlock prompt is open (a store tells `promptShown`), and gives up only after `kTimeoutMs`
// (2 minutes) without an answer and without a prompt; a store's answer `NoAnswer` (its call timed out) is asked again
// meanwhile;
// `setWaitShown` (installed by app/: dialogs/keyringWait.h) shows the wait and keeps clicks and keys out of the
// program meanwhile. One request waits at a time: another made meanwhile is refused (`Busy`) and never reaches
// the store. A write or removal given up on that completes late is undone (`lateChange`). `lookItemLater` does
// not wait (but asks again after a `NoAnswer` as a wait does); its answer comes from the event loop after the store's
// own answer returned, so a request made in it starts at once (the system's store runs one request at a time, and
// would start one made inside another's answer only after that answer: the memory store does the same). `lookItem` tells `Found`, `Missing`, `Locked` (unlock
// cancelled or refused), `NoStore` (not running, not reachable), `NoAnswer` (running, no answer in time) and `Busy`:
// only `Missing` means "not stored". A write or removal answers `Written` (`Done`, `Refused`, `Locked`,
// `LockedUnasked` (a locked keyring that raised no unlock prompt: a removal), `NoStore`, `NoAnswer`, `Busy`); check
// it and tell the person `mCredentials::reason(outcome)`. Tests: `testenv::credentials()->refuseWrites(outcome)`,
// `setLocked(true)`, `setAnswerDelay(ms)` (the store moves `mCredentials::now()` on: no real waiting),
// `holdAnswers`/`answerHeld`, `raisePrompt`/`answerPrompt` (an unlock prompt left open), `setCallTimeout`.
//
// The system's store (Secret Service through QtKeychain) unlocks a locked keyring itself before a read or write:
// it asks the Secret Service to unlock and waits for its prompt's Completed signal however long the prompt stays
// open (dismissed: `Locked`), then hands the request to QtKeychain.
//
// The open reads the automatic-login digest with `lookItemLater` and waits `kDigestWaitMs` for it; a later answer
// (`kvJL_core::digestAnswered`) logs in while the start's login window waits. A digest an older preferences file
// held moves into the keyring only when the keyring was read and holds none; while it was not read, the file's
// digest serves the run, stays in the file and is never written over the keyring's. The login window's `lbl_auto` shows
// `App()->autoLoginNote()` (why automatic login did not happen, or that it waits).
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class mCredentials {
public:
    // Item names, as the system store files them (service "com.brondwick.kvJL").
    static const QString kAutoLogin;      // the automatic-login password digest
    static const QString kReportUser;     // the report server's account name
    static const QString kReportPassword; // its password
    static const QString kReportCA;       // the CA file that signs the report server's certificate

    // How a write or a removal went.
    enum class Written {
        Done,     // stored (or removed; an item that was not there counts as removed)
        Refused,  // the store, or the person in its prompt, refused it
        Locked,   // the store is locked and was not unlocked (its unlock was cancelled or refused)
        // The store is locked and raised no unlock prompt for the request: the
        // Secret Service removes nothing from a locked keyring and asks nothing.
        LockedUnasked,
        NoStore,  // no store is running, or it can't be reached
        NoAnswer, // the store runs but gave no answer in time (and no prompt of it was open)
        Busy      // not tried: another request was still waiting for the store's answer
    };
    // What a read found: the item, no such item, a store that stayed locked
    // (its unlock prompt cancelled or refused: the item is there, and the
    // person should unlock the store, not store it again), or no store that
    // answered (NoStore: none running; NoAnswer: running, silent), or (Busy)
    // not tried while another request waited. Only Missing means "not stored".
    enum class Lookup { Found, Missing, Locked, NoStore, NoAnswer, Busy };

    // Why a write, removal or read did not happen and what the person can do,
    // in sentences for a message's explanation; empty for Done, Found and Missing.
    static QString reason(Written outcome);
    static QString reason(Lookup outcome);

    mCredentials();
    virtual ~mCredentials();

    // The requests, each waiting for the store's answer (see above).
    Lookup lookItem(const QString &item, QByteArray &secret);
    // The stored item; false when there is none or the store can't be read.
    bool readItem(const QString &item, QByteArray &secret) { return lookItem(item, secret) == Lookup::Found; }
    Written writeItem(const QString &item, const QByteArray &secret);
    Written removeItem(const QString &item);

    // A read that is not waited for: `done` gets the store's answer from the
    // event loop however late it comes (right after the store's answer has
    // returned, even one given at once), and never once the store is gone.
    using Looked = std::function<void(Lookup, const QByteArray &)>;
    void lookItemLater(const QString &item, Looked done);

    // How long a request waits for a store that does not answer at all while
    // no prompt of it is open; an open prompt is waited for however long.
    static constexpr int kTimeoutMs = 120000;
    // How soon a call that timed out is made again.
    static constexpr int kRetryMs = 500;

    // Told true when a request starts waiting for the store (it did not answer
    // at once) and false when that wait ends: the program shows that it waits
    // for the keyring and takes no click or key meanwhile. Each true has its
    // false; waits don't nest (a request made meanwhile is Busy).
    // Answers the one installed before.
    static std::function<void(bool waiting)> setWaitShown(std::function<void(bool waiting)> shown);
    // Whether an unlock prompt of the store is open now; `watch` is told each
    // time one opens or closes (empty: nobody watches).
    static bool promptOpen();
    static void setPromptWatch(std::function<void()> watch);

    // The clock the waits read, in milliseconds (monotonic). Tests move it on
    // instead of waiting: `advanceClock(ms)`.
    static qint64 now();
    static void advanceClock(qint64 ms);

    // The automatic-login digest.
    bool read(QByteArray &secret) { return readItem(kAutoLogin, secret); }
    Written write(const QByteArray &secret) { return writeItem(kAutoLogin, secret); }
    Written remove() { return removeItem(kAutoLogin); }

    // The system's store (Secret Service through QtKeychain, never an insecure fallback).
    static std::unique_ptr<mCredentials> system();
    // A store that lives in memory only, for tests.
    static std::unique_ptr<mCredentials> memory();

protected:
    // The store's own requests: each calls `done` exactly once, at once or
    // later from the event loop.
    using Wrote = std::function<void(Written)>;
    virtual void startLook(const QString &item, Looked done) = 0;
    virtual void startWrite(const QString &item, const QByteArray &secret, Wrote done) = 0;
    virtual void startRemove(const QString &item, Wrote done) = 0;
    // The store's unlock prompt opened (true) or closed (false). While one is
    // open no wait gives up; the time a wait allows runs anew from its close.
    static void promptShown(bool open);

private:
    struct Wait;
    // The request may still be waited for or asked again: a prompt is open,
    // or less than kTimeoutMs passed since `since` and since the last prompt closed.
    static bool mayWait(qint64 since);
    // Runs the event loop until `wait` is answered or it may wait no more
    // (mayWait); false when it gave up.
    static bool waitFor(Wait &wait);
    // A write (with `secret`) or removal (without), waited for.
    Written change(const QString &item, const QByteArray *secret);
    // A write or removal the caller gave up on, answered late.
    void lateChange(const QString &item, Written outcome);

    // Dropped with the store: answers that come later find it gone.
    std::shared_ptr<int> m_life;
    // What the last answered write or removal of each item left in the store
    // (none: removed), as its caller was told; before any, what a read found.
    QHash<QString, std::optional<QByteArray>> m_told;
    // A read's answer tells what the store holds while no change was answered.
    void readTold(const QString &item, Lookup found, const QByteArray &secret);
};

class mCredentialsMemory : public mCredentials {
public:
    ~mCredentialsMemory() override;
    bool has(const QString &item = kAutoLogin) const { return m_items.contains(item); }
    // Tests: an item an earlier run left (no request of this one stored it).
    void keep(const QString &item, const QByteArray &secret) { m_items.insert(item, secret); }
    // Tests: a store that is not running.
    void setDown(bool down) { m_down = down; }
    // Tests: a store that runs but stays locked (its unlock prompt cancelled):
    // it answers which items it holds (and that others are missing) but hands
    // over no secret and takes no change. A removal raises no unlock prompt
    // (as the Secret Service's): it answers LockedUnasked.
    void setLocked(bool locked) { m_locked = locked; }
    // Tests: a store that answers reads but refuses every write and removal
    // this way (Done: takes them again).
    void refuseWrites(Written refusal) { m_refusal = refusal; }
    // Tests: how many writes and removals the store took.
    int changes() const { return m_changes; }
    // Tests: a store that takes its time, as one whose unlock prompt is open:
    // each request is answered from the event loop once the clock has moved
    // on by `ms` (the store moves it), 0 at once.
    void setAnswerDelay(qint64 ms) { m_delay = ms; }
    // Tests: requests wait, unanswered, until answerHeld() answers them in
    // order (held: a store that never answers).
    void holdAnswers(bool hold) { m_hold = hold; }
    void answerHeld();
    int heldCount() const { return int(m_held.size()); }
    // Tests: a locked store that raises its unlock prompt for each read and
    // write (none for a removal) and leaves it open until answerPrompt: then
    // unlocked (the requests go through) or cancelled (they answer Locked).
    void raisePrompt(bool raise) { m_prompting = raise; }
    void answerPrompt(bool unlock);
    bool promptOpen() const { return m_promptOpen; }
    // Tests: each read and write times out after `ms` on the clock (the store
    // moves it) and answers NoAnswer, until answerPrompt; 0: no time-out.
    void setCallTimeout(qint64 ms) { m_callTimeout = ms; }
    int timedOutCalls() const { return m_timedOut; }

protected:
    void startLook(const QString &item, Looked done) override;
    void startWrite(const QString &item, const QByteArray &secret, Wrote done) override;
    void startRemove(const QString &item, Wrote done) override;

private:
    // Runs `answer` now, after the delay, or when the held ones are answered;
    // behind an open prompt, `answer` once it is unlocked, `locked` if it is
    // cancelled, `timedOut` when a call times out first.
    void answer(std::function<void()> answer);
    void behindPrompt(std::function<void()> answer, std::function<void()> locked, std::function<void()> timedOut);
    Written apply(const QString &item, const QByteArray *secret);
    // One request at a time, as the system's store (QtKeychain) runs them: a
    // request made while an answer is being told starts once that answer has
    // returned (true: it waits for that).
    bool startLater(std::function<void()> start);
    void answered(const std::function<void()> &tell);

    QHash<QString, QByteArray> m_items;
    bool m_down = false;
    bool m_locked = false;
    bool m_hold = false;
    qint64 m_delay = 0;
    Written m_refusal = Written::Done;
    int m_changes = 0;
    QList<std::function<void()>> m_held;
    bool m_prompting = false;
    bool m_promptOpen = false;
    qint64 m_callTimeout = 0;
    int m_timedOut = 0;
    // Requests behind the open prompt: what each does once unlocked, once cancelled.
    QList<std::pair<std::function<void()>, std::function<void()>>> m_behind;
    int m_answering = 0;
    QList<std::function<void()>> m_startLater;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
