/*
 * Records every signal a QObject emits, with its signature, its arguments as QVariants and the
 * emitting thread. It has no declared slots: it routes the signals into its own qt_metacall. The
 * constructor connects each signal declared in the source's own class (from methodOffset, so none
 * from its bases) to the recorder method index QObject's method count plus the signal index.
 * qt_metacall subtracts QObject's share again, so the id left is the source's signal index. One
 * mutex guards the entries and the hook, and readers copy the list under it.
 */
#include "test_support/signal_recorder.h"

#include <QMetaMethod>

#include <utility>

namespace test_support
{

SignalRecorder::SignalRecorder(QObject *source, Qt::ConnectionType type) : source_meta(source->metaObject())
{
    for (int i = source_meta->methodOffset(); i < source_meta->methodCount(); ++i) {
        if (source_meta->method(i).methodType() == QMetaMethod::Signal) {
            QMetaObject::connect(source, i, this, QObject::staticMetaObject.methodCount() + i, type);
        }
    }
}

int SignalRecorder::qt_metacall(QMetaObject::Call call, int id, void **argv)
{
    // QObject consumes the ids of its own methods and returns the id less its method count: a
    // connection made to QObject's count plus i arrives here as i.
    id = QObject::qt_metacall(call, id, argv);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod) {
        return id;
    }
    const QMetaMethod method = source_meta->method(id);
    Entry entry{method.methodSignature(), {}, QThread::currentThread()};
    for (int p = 0; p < method.parameterCount(); ++p) {
        const int type = method.parameterType(p);
        // Enumerations are kept as their int value so that expected values compare plainly.
        if (QMetaType(type).flags() & QMetaType::IsEnumeration) {
            entry.args << QVariant(*static_cast<const int *>(argv[p + 1]));
        } else {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
            // Qt 6 makes a variant of a QMetaType; the constructor from a type id is gone.
            entry.args << QVariant(QMetaType(type), argv[p + 1]);
#else
            entry.args << QVariant(type, argv[p + 1]);
#endif
        }
    }
    // The hook is copied under the lock and called outside it, so a hook that calls all(), size()
    // or onRecord does not block on the mutex this thread already holds.
    std::function<void(const Entry &)> run;
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(entry);
        run = hook;
    }
    if (run) {
        run(entry);
    }
    // A negative return tells the meta-object system the call has been handled.
    return -1;
}

void SignalRecorder::onRecord(std::function<void(const Entry &)> hook_to_run)
{
    std::lock_guard<std::mutex> lock(mutex);
    hook = std::move(hook_to_run);
}

std::vector<SignalRecorder::Entry> SignalRecorder::all() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return entries;
}

std::vector<QByteArray> SignalRecorder::signatures() const
{
    std::vector<QByteArray> out;
    for (const auto &e : all()) {
        out.push_back(e.signature);
    }
    return out;
}

std::vector<SignalRecorder::Entry> SignalRecorder::named(const char *name) const
{
    std::vector<SignalRecorder::Entry> out;
    // The '(' keeps a name from matching longer signal names that merely start with it.
    const QByteArray prefix = QByteArray(name) + '(';
    for (const auto &e : all()) {
        if (e.signature.startsWith(prefix)) {
            out.push_back(e);
        }
    }
    return out;
}

std::size_t SignalRecorder::size() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return entries.size();
}

void SignalRecorder::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    entries.clear();
}

}  // namespace test_support
