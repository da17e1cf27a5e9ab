#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>
#include <utility>
#include <variant>

// How this program fails, in one vocabulary:
//
// - What went wrong is a Failure: the exact text the operator is to read,
//   and a code where a message needs one (an errno, an exit status). It
//   travels unchanged from where it arises to the one place that shows it.
// - Across module boundaries, an outcome that may fail is a value: a
//   Result<T> (Result<void> where success gives nothing), which the caller
//   looks at. Use it for whatever may go wrong in the ordinary course of a
//   party: a file that cannot be read or written, a wrong argument.
// - A failure is raised (Failure::Raise) only where the program's rules
//   send its text straight into the error box ("Unable to insert a line",
//   "Thread creation error: %s"); it is caught at the edge of the window
//   thread, or of a pool job, where Failure::Of turns it back into a value.
// - A line for the operator's terminal goes through SayOnStderr. The
//   command line's messages stay bytes, since they repeat the arguments
//   byte for byte, which no text holds; its exit status is their code.
struct Failure {
    QString text;
    int code = 0;

    // What was thrown, whatever its type, as a failure.
    static Failure Of(std::exception_ptr thrown);
    [[noreturn]] void Raise() const;
};

// A Failure thrown: see above for the few places that do.
class RaisedFailure : public std::exception {
public:
    explicit RaisedFailure(Failure failure) : failure(std::move(failure)), utf8(this->failure.text.toUtf8()) {}

    const Failure& Get() const noexcept { return failure; }
    const char* what() const noexcept override { return utf8.constData(); }

private:
    Failure failure;
    QByteArray utf8;
};

inline void Failure::Raise() const {
    throw RaisedFailure(*this);
}

inline Failure Failure::Of(std::exception_ptr thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const RaisedFailure& raised) {
        return raised.Get();
    } catch (const std::bad_alloc&) {
        return {QStringLiteral("Out of memory")};
    } catch (const std::exception& e) {
        return {QString::fromUtf8(e.what())};
    } catch (...) {
        return {QStringLiteral("Unknown failure")};
    }
}

// A T, or the Failure that stood in its way.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state(std::in_place_index<1>, std::move(failure)) {}

    bool Ok() const { return state.index() == 0; }
    explicit operator bool() const { return Ok(); }
    const T& Value() const& { return std::get<0>(state); }
    T&& Value() && { return std::get<0>(std::move(state)); }
    const Failure& Error() const { return std::get<1>(state); }

private:
    std::variant<T, Failure> state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure(std::move(failure)) {}

    bool Ok() const { return !failure; }
    explicit operator bool() const { return Ok(); }
    const Failure& Error() const { return *failure; }

private:
    std::optional<Failure> failure;
};

// Writes one line, after the program's name, to stderr: the way the
// program speaks to the operator's terminal.
void SayOnStderr(const QByteArray& line);
// Writes text to stderr as it is, in one write, so that lines from two
// threads never interleave: what SayOnStderr and the command line's
// messages, already formatted, go through.
void WriteToStderr(const QByteArray& text);
