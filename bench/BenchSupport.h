#pragma once

// Helpers of the benchmarks: the machine's load, medians, the monotonic clock, the real program
// started as a process with its standard error read line by line, and a large subscriber directory.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

inline qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The first three fields of /proc/loadavg ("1.02 0.87 0.66").
inline QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}

// CPU time of the calling thread, and of the whole process, in milliseconds.
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double processCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double worst(const std::vector<double> &v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// A program run as a child process, its standard error in a pipe that lines are read from.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    ~ChildProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0)
            ::close(fd_);
    }

    // Starts program with arguments and extra environment entries ("NAME=value"); the monotonic
    // time just before the start is startedAt().
    bool start(const QString &program, const QStringList &arguments, const QStringList &environment)
    {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            return false;
        std::vector<QByteArray> args{QFile::encodeName(program)};
        for (const QString &a : arguments)
            args.push_back(a.toLocal8Bit());
        std::vector<QByteArray> env;
        for (char **e = environ; *e; ++e)
            env.emplace_back(*e);
        for (const QString &e : environment)
            env.push_back(e.toLocal8Bit());
        std::vector<char *> argv, envp;
        for (QByteArray &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (QByteArray &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        started_at_ = monotonicNs();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(pipeFds[1], STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        fd_ = pipeFds[0];
        return pid_ > 0;
    }

    qint64 startedAt() const { return started_at_; }

    // The next line of standard error that contains what, or nothing after timeoutMs (or when
    // the program has ended). Every line read is kept in output().
    std::optional<QByteArray> waitForLine(const QByteArray &what, int timeoutMs)
    {
        const qint64 deadline = monotonicNs() + qint64(timeoutMs) * 1000000;
        for (;;) {
            for (qsizetype nl; (nl = pending_.indexOf('\n')) >= 0;) {
                const QByteArray line = pending_.left(nl);
                pending_.remove(0, nl + 1);
                output_ += line + '\n';
                if (line.contains(what))
                    return line;
            }
            const qint64 left = (deadline - monotonicNs()) / 1000000;
            if (left <= 0 || fd_ < 0)
                return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) {
                ::close(fd_);
                fd_ = -1;
                continue;
            }
            pending_.append(buf, n);
        }
    }

    // SIGTERM, then the wait for its end: the time that took (ms), its exit status and its peak
    // resident set (KiB, from the kernel's account of the child).
    struct Ending {
        double ms = 0;
        int status = -1;
        long peakRssKiB = 0;
    };
    std::optional<Ending> terminate(int timeoutMs)
    {
        Ending e;
        const qint64 t0 = monotonicNs();
        ::kill(pid_, SIGTERM);
        // Its standard error is drained meanwhile, so that it never blocks on a full pipe.
        for (;;) {
            rusage usage{};
            int status = 0;
            const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
            if (done == pid_) {
                e.ms = double(monotonicNs() - t0) / 1e6;
                e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                e.peakRssKiB = usage.ru_maxrss;
                pid_ = -1;
                return e;
            }
            if (monotonicNs() - t0 > qint64(timeoutMs) * 1000000)
                return std::nullopt;
            if (fd_ >= 0) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 1) > 0) {
                    char buf[4096];
                    const ssize_t n = ::read(fd_, buf, sizeof buf);
                    if (n > 0)
                        output_.append(buf, n);
                    else {
                        ::close(fd_);
                        fd_ = -1;
                    }
                }
            } else {
                ::usleep(500);
            }
        }
    }

    const QByteArray &output() const { return output_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    qint64 started_at_ = 0;
    QByteArray pending_;
    QByteArray output_;
};

// The monotonic nanoseconds of a log line ("... at 123456789 ns"), or -1.
inline qint64 stampOf(const QByteArray &line)
{
    const qsizetype at = line.lastIndexOf(" at ");
    if (at < 0)
        return -1;
    bool ok = false;
    const qint64 ns = line.mid(at + 4).trimmed().split(' ').value(0).toLongLong(&ok);
    return ok ? ns : -1;
}

// The process CPU milliseconds of a log line ("..., cpu 123.4 ms"), or -1.
inline double cpuOf(const QByteArray &line)
{
    const qsizetype at = line.lastIndexOf("cpu ");
    if (at < 0)
        return -1;
    bool ok = false;
    const double ms = line.mid(at + 4).trimmed().split(' ').value(0).toDouble(&ok);
    return ok ? ms : -1;
}

// A subscriber directory file as the program writes it (Windows-1251, ";", CR LF), rows for
// servers x modules x lines with names, addresses and comments of everyday length: about 100 bytes
// a row (300,000 rows make 30 MB).
inline QByteArray directoryFile(int servers, int modulesPerServer, int lines, int skipModule = -1)
{
    static const char *const first[] = {"\xC0\xEB\xE5\xEA\xF1\xE0\xED\xE4\xF0", "\xCC\xE0\xF0\xE8\xFF", "\xC8\xE2\xE0\xED",
                                        "\xCE\xEB\xFC\xE3\xE0", "\xD1\xE5\xF0\xE3\xE5\xE9"};
    static const char *const last[] = {"\xCA\xF3\xE7\xED\xE5\xF6\xEE\xE2", "\xD1\xEC\xE8\xF0\xED\xEE\xE2\xE0",
                                       "\xCF\xE5\xF2\xF0\xEE\xE2", "\xC2\xEE\xEB\xEA\xEE\xE2\xE0"};
    static const char *const middle[] = {"\xD1\xE5\xF0\xE3\xE5\xE5\xE2\xE8\xF7", "\xC8\xE2\xE0\xED\xEE\xE2\xED\xE0",
                                         "\xCF\xE5\xF2\xF0\xEE\xE2\xE8\xF7"};
    static const char *const street[] = {"\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0\xFF", "\xEF\xF0. \xCC\xE8\xF0\xE0",
                                         "\xF3\xEB. \xCB\xE5\xF1\xED\xE0\xFF"};
    QByteArray out = "\"ServerNr\";\"ModuleNr\";\"Lna\";\"FirstName\";\"MiddleName\";\"LastName\";\"Address\";\"Comment\";"
                     "\"AreaNr\";\"Category\";\"IdentNr\";\r\n";
    out.reserve(qsizetype(servers) * modulesPerServer * lines * 104);
    int k = 0;
    for (int s = 0; s < servers; ++s)
        for (int m = 0; m < modulesPerServer; ++m) {
            if (s * modulesPerServer + m == skipModule)
                continue;
            for (int l = 0; l < lines; ++l, ++k) {
                // The ident number the program gives a line by default, so that a close finds the
                // rows as it would store them.
                char ident[32];
                std::snprintf(ident, sizeof ident, "%d%.2d%.5d", s, m, l);
                char line[256];
                const int n = std::snprintf(line, sizeof line,
                                            "\"%d\";\"%d\";\"%d\";\"%s\";\"%s\";\"%s\";\"%s, \xE4. %d, \xEA\xE2. %d\";\"%s\";\"%d\";\"%d\";\"%lld\";\r\n",
                                            s, m, l, first[k % 5], middle[k % 3], last[k % 4], street[k % 3], 1 + k % 97, 1 + k % 211,
                                            k % 7 == 0 ? "\xEA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE9" : "", k % 40,
                                            k % 5, std::atoll(ident));
                out.append(line, n);
            }
        }
    return out;
}

// A station directory for the table benchmarks: modules.ini naming servers x modules ("АТС 200",
// "АТС 201", ...) and DATA/subscr.csv with their lines (directoryFile above).
inline void writeDirectoryStation(const QString &path, int servers, int modulesPerServer, int lines)
{
    QByteArray ini;
    for (int n = 0; n < servers * modulesPerServer; ++n)
        ini += "[" + QByteArray::number(n / modulesPerServer) + ":" + QByteArray::number(n % modulesPerServer)
               + "]\r\nName=\xC0\xD2\xD1 " + QByteArray::number(200 + n) + "\r\n";
    QFile f(path + QStringLiteral("/modules.ini"));
    if (f.open(QIODevice::WriteOnly))
        f.write(ini);
    f.close();
    QDir(path).mkpath(QStringLiteral("DATA"));
    QFile csv(path + QStringLiteral("/DATA/subscr.csv"));
    if (csv.open(QIODevice::WriteOnly))
        csv.write(directoryFile(servers, modulesPerServer, lines));
}

} // namespace bench
