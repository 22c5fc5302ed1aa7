// Record database against SQLite on the same table in a file: a full scan of 1,000,000 records
// reading one text and one integer field, 100,000 keyed look-ups through an index, an
// expression search with two conditions that only the last records meet, building an index over
// the text key, and storing memos in a file of 40,000 records that each hold one (SQLite: a blob
// update).
#include "database/ODFFile.h"
#include "database/ODFIndex.h"
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>

namespace {

using namespace pimoli;

// Puts the same shuffled table into a record file with an index and into an SQLite database, then
// times the same task on each side in pairs of benchmarks. The large table is made before the runs
// and reused by later processes, while the memo files are made afresh in each process that needs
// them. Every benchmark keeps its own clock beside the library's and leaves its result in the
// global Rates, which main prints as ratios at the end. Most also check what they found or stored
// and report an error if it is not what the table must give.
constexpr uint32_t Records = 1000000;
constexpr int Lookups = 100000;

// The zero padding makes text order equal number order, which the index and the binary search rely
// on: 42 becomes K0000042. All keys below 1,000,000 have 8 characters, which fit the 12 of the
// NAME field.
QByteArray KeyOf(uint32_t Number)
{
    char text[16];
    std::snprintf(text, sizeof text, "K%07u", Number);
    return QByteArray(text);
}

// The table: record r holds a shuffled key, the number r and a filler text. Made once and kept
// in the system's temporary folder between runs.
struct TTable {
    QString Folder, Odf, Idx, Db;
    std::vector<uint32_t> KeyOfRecord; // key number of each record (0-based)
    // Keys to look up, drawn at random from those in the table; a key may occur more than once.
    std::vector<QByteArray> Probes;
};

double Seconds(std::chrono::steady_clock::time_point Since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
}

// Writes the records first and then the index, and gives up with false at the first step that
// fails.
bool BuildOdf(const TTable& T)
{
    auto s = std::make_unique<TODFStructure>();
    s->Add(ftString, "NAME", 12, 0);
    s->Add(ftLongint, "NUM", 0, 0);
    s->Add(ftString, "NOTE", 24, 0);
    s->UpdatePosition();
    auto f = TODFFile::CreateNew(T.Odf, std::move(s));
    if (f->State() != 0) return false;
    // The field items are fetched once and then used for every record: they act on whichever
    // record is current.
    TStructItem* name = f->GetStructOfName("NAME");
    TStructItem* num = f->GetStructOfName("NUM");
    TStructItem* note = f->GetStructOfName("NOTE");
    for (uint32_t r = 0; r < Records; ++r) {
        if (!f->AppendBlank()) return false;
        name->SetFs(KeyOf(T.KeyOfRecord[r]));
        // NUM equals the 1-based record number, so the Find benchmarks know which record they must
        // stop at.
        num->SetFl(int32_t(r + 1));
        note->SetFs("filler text of a record");
    }
    if (!f->Flush()) return false;
    // The index lists the records in key order, put in entry by entry.
    std::vector<uint32_t> byKey(Records);
    // Inverts the shuffle. The keys are a permutation, so every slot is filled exactly once: if
    // record 5 (r = 4) holds key 7, byKey[7] becomes 5.
    for (uint32_t r = 0; r < Records; ++r) byKey[T.KeyOfRecord[r]] = r + 1;
    // Create is given an empty key file; the entries come from the InsertAt calls below.
    QFile empty(T.Folder + "/keys.tmp");
    if (!empty.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    empty.close();
    auto index = TODFIndex::Create("NAME", T.Idx, empty.fileName(), 0, ikText, true);
    if (!index) return false;
    // Positions count from 1 and rise with the key, so each entry goes in behind all earlier ones.
    for (uint32_t i = 0; i < Records; ++i)
        if (!index->InsertAt(i + 1, byKey[i])) return false;
    return true;
}

bool Exec(sqlite3* Db, const char* Sql)
{
    return sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool BuildSqlite(const TTable& T)
{
    // A database left by an interrupted build would already have table t, and CREATE TABLE would
    // fail.
    QFile::remove(T.Db);
    sqlite3* db = nullptr;
    if (sqlite3_open(T.Db.toUtf8().constData(), &db) != SQLITE_OK) return false;
    // A single transaction spares a commit for each of the million rows.
    bool ok = Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;") &&
              Exec(db, "CREATE TABLE t(name TEXT, num INTEGER, note TEXT)") && Exec(db, "BEGIN");
    // Stays null if an earlier step failed; sqlite3_finalize accepts null, so the clean-up below
    // needs no test.
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?, ?)", -1, &insert, nullptr) == SQLITE_OK;
    for (uint32_t r = 0; ok && r < Records; ++r) {
        const QByteArray key = KeyOf(T.KeyOfRecord[r]);
        // SQLITE_TRANSIENT makes SQLite copy the key, because the binding outlasts the local key.
        // The literal bound below lives for the whole program and needs no copy.
        sqlite3_bind_text(insert, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, int(r + 1));
        sqlite3_bind_text(insert, 3, "filler text of a record", -1, SQLITE_STATIC);
        // The statement must be reset before it can take the next row's values.
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    ok = ok && Exec(db, "COMMIT") && Exec(db, "CREATE INDEX t_name ON t(name)");
    // The statement has to be finalized by now, as sqlite3_close refuses a connection that still
    // has one open.
    sqlite3_close(db);
    return ok;
}

const TTable& Table()
{
    // The lambda runs once per process. It works out the keys and probes every time but writes the
    // files only if the mark of a finished build is absent.
    static const TTable table = [] {
        TTable t;
        t.Folder = QDir::tempPath() + "/pimoli_bench_database_1";
        QDir().mkpath(t.Folder);
        t.Odf = t.Folder + "/table.odf";
        t.Idx = t.Folder + "/table.idx";
        t.Db = t.Folder + "/table.sqlite";
        t.KeyOfRecord.resize(Records);
        std::iota(t.KeyOfRecord.begin(), t.KeyOfRecord.end(), 0u);
        // The fixed seed gives the same shuffle and the same probes in every run with the same
        // standard library.
        std::mt19937 rng(42);
        std::shuffle(t.KeyOfRecord.begin(), t.KeyOfRecord.end(), rng);
        // Every number below Records is the key of some record, so each probe must be found.
        for (int i = 0; i < Lookups; ++i) t.Probes.push_back(KeyOf(uint32_t(rng() % Records)));
        // The mark is written only after both builds succeed, so a build that broke off is
        // repeated next time. If the contents of the table change, the folder name has to change
        // or the folder be deleted, or the old files are used again.
        const bool have = QFile::exists(t.Folder + "/complete");
        if (!have) {
            const auto start = std::chrono::steady_clock::now();
            if (!BuildOdf(t) || !BuildSqlite(t)) {
                std::fprintf(stderr, "could not build the benchmark table in %s\n", qPrintable(t.Folder));
                std::exit(1);
            }
            QFile mark(t.Folder + "/complete");
            mark.open(QIODevice::WriteOnly);
            std::printf("built the table in %.1f s\n", Seconds(start));
        }
        return t;
    }();
    return table;
}

// Scans and look-ups are kept as records or look-ups per second, the rest as seconds, so main has
// to form the two kinds of ratio in opposite directions. A field still 0 belongs to a benchmark
// that did not run.
struct TRates {
    double OdfScan = 0, SqliteScan = 0, OdfLookup = 0, SqliteLookup = 0;
    double OdfFind = 0, SqliteFind = 0, OdfIndex = 0, SqliteIndex = 0; // seconds per run
    double OdfMemo[2] = {}, SqliteMemo[2] = {};                         // seconds per store
} Rates;

// Text of a string field up to its NUL.
QByteArrayView TextOf(const TStructItem* Field)
{
    const auto bytes = Field->Bytes();
    const auto* p = reinterpret_cast<const char*>(bytes.data());
    // The search for the NUL is bounded by the field's size, so a text that fills its field ends
    // there.
    return QByteArrayView(p, qsizetype(strnlen(p, bytes.size())));
}

void BM_ScanOdf(benchmark::State& State)
{
    const TTable& t = Table();
    TODFFile f(t.Odf, 0);
    const TStructItem* name = f.GetStructOfName("NAME");
    const TStructItem* num = f.GetStructOfName("NUM");
    uint64_t sum = 0, done = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : State) {
        for (uint32_t p = 1; p <= f.FullReccount(); ++p) {
            f.Go(p);
            const QByteArrayView text = TextOf(name);
            // Reads the length, the last character and the number, so that both fields are really
            // fetched. back() needs a text that is not empty, which holds because every NAME has 8
            // characters.
            sum += uint64_t(text.size()) + uint8_t(text.back()) + uint32_t(num->fl());
        }
        done += f.FullReccount();
    }
    Rates.OdfScan = double(done) / Seconds(start);
    benchmark::DoNotOptimize(sum);
    State.SetItemsProcessed(int64_t(done));
}

void BM_ScanSqlite(benchmark::State& State)
{
    const TTable& t = Table();
    sqlite3* db = nullptr;
    sqlite3_open_v2(t.Db.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, num FROM t", -1, &select, nullptr);
    uint64_t sum = 0, done = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : State) {
        // The query has no ORDER BY and no condition, so stepping to the end visits all the rows
        // once.
        while (sqlite3_step(select) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(select, 0);
            const int len = sqlite3_column_bytes(select, 0);
            // The length is asked for after the text, since it refers to the form the text was
            // last fetched in.
            sum += uint64_t(len) + (len ? text[len - 1] : 0) + uint32_t(sqlite3_column_int(select, 1));
            ++done;
        }
        // Rewinds the query; the next iteration scans the table again.
        sqlite3_reset(select);
    }
    Rates.SqliteScan = double(done) / Seconds(start);
    sqlite3_finalize(select);
    sqlite3_close(db);
    benchmark::DoNotOptimize(sum);
    State.SetItemsProcessed(int64_t(done));
}

// Binary search over the index order, one record read per probe, as a keyed seek does.
uint32_t FindKey(TODFFile& F, const TStructItem* Name, QByteArrayView Key)
{
    // Positions count from 1, so 0 can mean not found, and hi drops no lower than 0, where the
    // loop ends without wrapping round. A million records take at most 20 reads.
    uint32_t lo = 1, hi = F.Reccount();
    while (lo <= hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        F.Go(mid);
        const int c = TextOf(Name).compare(Key);
        if (c == 0) return mid;
        if (c < 0) lo = mid + 1;
        else hi = mid - 1;
    }
    return 0;
}

void BM_LookupOdf(benchmark::State& State)
{
    const TTable& t = Table();
    TODFFile f(t.Odf, 0);
    // With the index set, Go counts in key order. In file order the keys are shuffled and the
    // binary search would miss them.
    f.SetIndex(t.Idx, true);
    const TStructItem* name = f.GetStructOfName("NAME");
    const TStructItem* num = f.GetStructOfName("NUM");
    uint64_t sum = 0, done = 0, found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : State) {
        for (const QByteArray& key : t.Probes) {
            // A hit leaves the file on the matching record, so num reads that record's number.
            if (FindKey(f, name, key)) {
                sum += uint32_t(num->fl());
                ++found;
            }
        }
        done += t.Probes.size();
    }
    Rates.OdfLookup = double(done) / Seconds(start);
    if (found != done) State.SkipWithError("a key was not found");
    benchmark::DoNotOptimize(sum);
    State.SetItemsProcessed(int64_t(done));
}

void BM_LookupSqlite(benchmark::State& State)
{
    const TTable& t = Table();
    sqlite3* db = nullptr;
    sqlite3_open_v2(t.Db.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT num FROM t WHERE name = ?", -1, &select, nullptr);
    uint64_t sum = 0, done = 0, found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : State) {
        for (const QByteArray& key : t.Probes) {
            // No copy is needed, since the probes live in the static table until the process ends.
            sqlite3_bind_text(select, 1, key.constData(), int(key.size()), SQLITE_STATIC);
            // The keys are unique, so one step gets the only row.
            if (sqlite3_step(select) == SQLITE_ROW) {
                sum += uint32_t(sqlite3_column_int(select, 0));
                ++found;
            }
            // Without the reset the next bind would be refused, because the statement is still in
            // the middle of its result.
            sqlite3_reset(select);
        }
        done += t.Probes.size();
    }
    Rates.SqliteLookup = double(done) / Seconds(start);
    if (found != done) State.SkipWithError("a key was not found");
    sqlite3_finalize(select);
    sqlite3_close(db);
    benchmark::DoNotOptimize(sum);
    State.SetItemsProcessed(int64_t(done));
}

// The first record with NUM above 999990 and a note other than "x": a scan of nearly every record.
constexpr uint32_t FindFrom = 999990;

void BM_FindOdf(benchmark::State& State)
{
    const TTable& t = Table();
    TODFFile f(t.Odf, 0);
    // Expands to (NUM>999990)&(NOTE#"x"). Every note passes the second condition, so the first
    // decides where the search stops.
    const QString expression = QStringLiteral("(NUM>%1)&(NOTE#\"x\")").arg(FindFrom);
    uint32_t found = 0;
    int runs = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : State) {
        found = f.Find(expression);
        ++runs;
    }
    Rates.OdfFind = Seconds(start) / runs;
    // NUM is the record number, so the first hit must be record 999991.
    if (found != FindFrom + 1) State.SkipWithError("Find stopped elsewhere");
}

void BM_FindSqlite(benchmark::State& State)
{
    const TTable& t = Table();
    sqlite3* db = nullptr;
    sqlite3_open_v2(t.Db.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    // There is no index on num, so SQLite scans too, and LIMIT 1 lets it stop at the first hit as
    // Find does.
    sqlite3_prepare_v2(db, "SELECT rowid FROM t WHERE num > ? AND note <> 'x' LIMIT 1", -1,
                       &select, nullptr);
    int64_t found = 0;
    int runs = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : State) {
        sqlite3_bind_int(select, 1, int(FindFrom));
        if (sqlite3_step(select) == SQLITE_ROW) found = sqlite3_column_int64(select, 0);
        sqlite3_reset(select);
        ++runs;
    }
    Rates.SqliteFind = Seconds(start) / runs;
    // Rows inserted into a new table get rowids 1, 2, 3 and so on, so the rowid equals num here.
    if (found != FindFrom + 1) State.SkipWithError("the query stopped elsewhere");
    sqlite3_finalize(select);
    sqlite3_close(db);
}

void BM_IndexOnOdf(benchmark::State& State)
{
    const TTable& t = Table();
    TODFFile f(t.Odf, 0);
    // A file of its own, so the index that the look-ups use is left alone.
    const QString idx = t.Folder + "/bench.idx";
    int runs = 0;
    bool ok = true;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : State) {
        // After a failure the && skips the remaining builds, and the error is reported after the
        // loop.
        ok = ok && f.IndexOn("NAME", idx, idxo_CaseSensitive) == 0 && f.Reccount() == Records;
        ++runs;
    }
    Rates.OdfIndex = Seconds(start) / runs;
    // In key order the first record must hold key 0. In file order record 1 holds whatever key the
    // shuffle put there, so this shows that the new index is in use.
    f.Go(1);
    if (!ok || f.GetFs("NAME") != KeyOf(0)) State.SkipWithError("the index was not built");
    f.RemoveIndex();
    QFile::remove(idx);
}

void BM_IndexOnSqlite(benchmark::State& State)
{
    const TTable& t = Table();
    sqlite3* db = nullptr;
    sqlite3_open(t.Db.toUtf8().constData(), &db);
    // An index left by a run that broke off would make the first CREATE INDEX fail, so it is
    // dropped beforehand.
    bool ok = Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; DROP INDEX IF EXISTS t_bench");
    double spent = 0;
    int runs = 0;
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        ok = ok && Exec(db, "CREATE INDEX t_bench ON t(name)");
        spent += Seconds(start);
        // Each round needs the index gone again. Its removal is kept out of both clocks: the
        // library's is paused, and spent has already been added up.
        State.PauseTiming();
        ok = ok && Exec(db, "DROP INDEX t_bench");
        State.ResumeTiming();
        ++runs;
    }
    Rates.SqliteIndex = spent / runs;
    if (!ok) State.SkipWithError("CREATE INDEX failed");
    sqlite3_close(db);
}

// Memos: every record of a file holds one; each store replaces the memo of the next record, its
// reference written back when the file moves on. Empty memos and memos of 100 bytes.
constexpr uint32_t MemoRecords = 40000;
// The benchmark argument, 0 or 1, picks the size here and the matching slot in Rates.
constexpr uint32_t MemoSizes[2] = {0, 100};

struct TMemoTable {
    QString Odf, Db;
};

const TMemoTable& MemoTable()
{
    static const TMemoTable table = [] {
        TMemoTable t;
        const QString folder = QDir::tempPath() + "/pimoli_bench_database_memo";
        // The benchmarks change these files, so each process starts from an empty folder instead
        // of reusing the old one.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        t.Odf = folder + "/memo.odf";
        t.Db = folder + "/memo.sqlite";
        const QByteArray data(100, 'm');
        auto s = std::make_unique<TODFStructure>();
        s->Add(ftLongint, "NUM", 0, 0);
        s->Add(ftMemo, "DATA", 0, 0);
        s->UpdatePosition();
        auto f = TODFFile::CreateNew(t.Odf, std::move(s));
        bool ok = f->State() == 0;
        for (uint32_t r = 1; ok && r <= MemoRecords; ++r) {
            ok = f->AppendBlank();
            f->SetFl("NUM", int32_t(r));
            // Each record starts with a memo of 100 bytes, so the timed stores replace a memo and
            // do not add a first one.
            ok = ok && f->SaveToMemo("DATA", data.constData(), uint32_t(data.size()), 1) == 0;
        }
        ok = ok && f->Flush();
        // Releases the file before the benchmarks open it by name.
        f.reset();
        sqlite3* db = nullptr;
        // If the memo file failed, the && leaves db and insert null, which the finalize and close
        // calls below accept.
        ok = ok && sqlite3_open(t.Db.toUtf8().constData(), &db) == SQLITE_OK &&
             Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;") &&
             Exec(db, "CREATE TABLE m(num INTEGER, data BLOB)") && Exec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        ok = ok && sqlite3_prepare_v2(db, "INSERT INTO m VALUES(?, ?)", -1, &insert, nullptr) == SQLITE_OK;
        for (uint32_t r = 1; ok && r <= MemoRecords; ++r) {
            sqlite3_bind_int(insert, 1, int(r));
            sqlite3_bind_blob(insert, 2, data.constData(), int(data.size()), SQLITE_STATIC);
            ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
        }
        sqlite3_finalize(insert);
        ok = ok && Exec(db, "COMMIT");
        sqlite3_close(db);
        if (!ok) {
            std::fprintf(stderr, "could not build the memo table in %s\n", qPrintable(folder));
            std::exit(1);
        }
        return t;
    }();
    return table;
}

void BM_MemoSaveOdf(benchmark::State& State)
{
    const int which = int(State.range(0));
    const TMemoTable& t = MemoTable();
    TODFFile f(t.Odf, 2);
    // Filled with a different letter from the one the table was built with, so a 100-byte store
    // really changes the contents.
    const QByteArray data = QByteArray(qsizetype(MemoSizes[which]), 'n');
    uint32_t r = 0;
    bool ok = true;
    int64_t done = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : State) {
        // Runs through 1..40000 and then starts again at 1. The 20,000 iterations registered below
        // reach only the first half, each record once.
        r = r % MemoRecords + 1;
        ok = ok && f.Go(r) && f.SaveToMemo("DATA", data.constData(), uint32_t(data.size()), 1) == 0;
        ++done;
    }
    // Flushed before the clock is read, so what is still waiting to be written counts in the time
    // per store.
    ok = ok && f.Flush();
    Rates.OdfMemo[which] = Seconds(start) / double(done);
    if (!ok) State.SkipWithError("a memo was not stored");
    State.SetItemsProcessed(done);
}

void BM_MemoSaveSqlite(benchmark::State& State)
{
    const int which = int(State.range(0));
    const TMemoTable& t = MemoTable();
    sqlite3* db = nullptr;
    sqlite3_open(t.Db.toUtf8().constData(), &db);
    bool ok = Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    sqlite3_stmt* update = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "UPDATE m SET data = ? WHERE rowid = ?", -1, &update, nullptr) == SQLITE_OK;
    const QByteArray data = QByteArray(qsizetype(MemoSizes[which]), 'n');
    uint32_t r = 0;
    int64_t done = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : State) {
        r = r % MemoRecords + 1;
        // For size 0 the pointer is still not null, so SQLite stores an empty blob; a null pointer
        // would store NULL.
        sqlite3_bind_blob(update, 1, data.constData(), int(data.size()), SQLITE_STATIC);
        sqlite3_bind_int(update, 2, int(r));
        // Outside a transaction, so each update commits by itself.
        ok = ok && sqlite3_step(update) == SQLITE_DONE && sqlite3_reset(update) == SQLITE_OK;
        ++done;
    }
    Rates.SqliteMemo[which] = Seconds(start) / double(done);
    if (!ok) State.SkipWithError("a blob was not updated");
    sqlite3_finalize(update);
    sqlite3_close(db);
    State.SetItemsProcessed(done);
}

// With a fixed number of iterations the library makes no trial runs to find one, so a figure in
// Rates comes from a full run.
BENCHMARK(BM_ScanOdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LookupOdf)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LookupSqlite)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FindOdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IndexOnOdf)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_IndexOnSqlite)->Unit(benchmark::kMillisecond)->Iterations(2);
// The arguments are positions in MemoSizes, not sizes: 0 stands for the empty memo and 1 for 100
// bytes.
BENCHMARK(BM_MemoSaveOdf)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1)->Iterations(20000);
BENCHMARK(BM_MemoSaveSqlite)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1)->Iterations(20000);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Builds or finds the table before any benchmark starts. The memo table is made later, by the
    // first memo benchmark, before that one starts its clock.
    Table();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Rates are divided odf by sqlite, and the times further down sqlite by odf, so above 1 the
    // record database is the faster in every line. Times of 0.2 s and 0.5 s, for example, give
    // 2.50.
    std::printf("full scan (text + integer), records/s: odf %.0f, sqlite %.0f, ratio %.2f\n", Rates.OdfScan,
                Rates.SqliteScan, Rates.SqliteScan > 0 ? Rates.OdfScan / Rates.SqliteScan : 0.0);
    std::printf("keyed look-ups through an index, look-ups/s: odf %.0f, sqlite %.0f, ratio %.2f\n", Rates.OdfLookup,
                Rates.SqliteLookup, Rates.SqliteLookup > 0 ? Rates.OdfLookup / Rates.SqliteLookup : 0.0);
    std::printf("Find with two conditions over %u records, s: odf %.3f, sqlite %.3f, ratio %.2f\n", Records,
                Rates.OdfFind, Rates.SqliteFind, Rates.OdfFind > 0 ? Rates.SqliteFind / Rates.OdfFind : 0.0);
    std::printf("building an index over %u text keys, s: odf %.3f, sqlite %.3f, ratio %.2f\n", Records, Rates.OdfIndex,
                Rates.SqliteIndex, Rates.OdfIndex > 0 ? Rates.SqliteIndex / Rates.OdfIndex : 0.0);
    // One line for each memo size, with the seconds per store turned into microseconds.
    for (int i = 0; i < 2; ++i)
        std::printf("storing a memo of %u bytes in a file of %u records with memos, us: odf %.1f, sqlite %.1f, ratio %.2f\n",
                    MemoSizes[i], MemoRecords, Rates.OdfMemo[i] * 1e6, Rates.SqliteMemo[i] * 1e6,
                    Rates.OdfMemo[i] > 0 ? Rates.SqliteMemo[i] / Rates.OdfMemo[i] : 0.0);
    return 0;
}
