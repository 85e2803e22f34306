#include "app/startup/OptionFiles.h"

#include "app/startup/LoginFields.h"
#include "app/startup/RegularFile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <type_traits>
#include <utility>
#include <variant>

namespace {

namespace fs = std::filesystem;

// As deep as includes go.
constexpr std::size_t kDeepestInclude = 10;
// The most files one reading reads, includes and all: files that include
// each other many times over (not in a cycle, which is refused) end here.
constexpr int kMostFiles = 100;
constexpr std::string_view kGroups[] = {"client", "client-mariadb", "mysql"};
constexpr std::string_view kBlanks = " \t\r\n\f\v";

std::string_view Trimmed(std::string_view Text)
{
    const std::size_t First = Text.find_first_not_of(kBlanks);
    if (First == std::string_view::npos)
        return {};
    return Text.substr(First, Text.find_last_not_of(kBlanks) - First + 1);
}

bool SameText(std::string_view A, std::string_view B)
{
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
               return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
           });
}

bool IsClientGroup(std::string_view Name)
{
    return std::any_of(std::begin(kGroups), std::end(kGroups), [Name](std::string_view G) { return SameText(G, Name); });
}

// The line up to a # that is outside quotes; a backslash inside quotes
// keeps the next quote from ending them.
std::string_view WithoutComment(std::string_view Line)
{
    char Quote = 0;
    bool Escaped = false;
    for (std::size_t I = 0; I < Line.size(); ++I) {
        const char C = Line[I];
        if ((C == '\'' || C == '"') && !Escaped)
            Quote = !Quote ? C : (Quote == C ? 0 : Quote);
        if (!Quote && C == '#')
            return Line.substr(0, I);
        Escaped = Quote && C == '\\' && !Escaped;
    }
    return Line;
}

// A value without its matching quotes, its escapes replaced; an unknown
// escape keeps its backslash.
std::string ValueOf(std::string_view Value)
{
    if (Value.size() >= 2 && (Value.front() == '\'' || Value.front() == '"') && Value.back() == Value.front())
        Value = Value.substr(1, Value.size() - 2);
    static const std::string_view kEscapes = "ntrbs\"'\\";
    static const std::string_view kMeanings = "\n\t\r\b \"'\\";
    std::string Result;
    for (std::size_t I = 0; I < Value.size(); ++I) {
        const std::size_t Escape = I + 1 < Value.size() && Value[I] == '\\' ? kEscapes.find(Value[I + 1])
                                                                             : std::string_view::npos;
        if (Escape == std::string_view::npos) {
            Result += Value[I];
            continue;
        }
        Result += kMeanings[Escape];
        ++I;
    }
    return Result;
}

// A key as the client compares it: no loose- prefix, underscores as dashes.
std::string KeyOf(std::string_view Key)
{
    std::string Result(Key);
    std::replace(Result.begin(), Result.end(), '_', '-');
    if (Result.starts_with("loose-"))
        Result.erase(0, 6);
    return Result;
}

// A flag's value: none (the key alone) is true.
std::optional<bool> FlagOf(const std::optional<std::string>& Value)
{
    if (!Value)
        return true;
    for (const std::string_view Yes : {"1", "on", "true", "yes"})
        if (SameText(*Value, Yes))
            return true;
    for (const std::string_view No : {"0", "off", "false", "no"})
        if (SameText(*Value, No))
            return false;
    return std::nullopt;
}

class TReader {
public:
    explicit TReader(TOptionFileRead& Into) : FInto(Into) {}

    // Named: a file that was asked for by name (an include), whose absence
    // is worth a note.
    void File(const fs::path& Path, bool Named);
    void Folder(const fs::path& Path);
    // The encryption mode from ssl-mode, or else from the ssl flags.
    void Finish();

private:
    void Lines(std::string_view Text, const fs::path& Path);
    void Line(std::string_view Line, const fs::path& Path);
    void Directive(std::string_view Line, const fs::path& Path);
    void Setting(const std::string& Key, const std::optional<std::string>& Value);
    bool Flag(const std::string& Key, const std::optional<std::string>& Value);
    template <class T>
    void Take(const TLoginField& Field, const TLoginSlots<T>& Slots, const std::string& Key,
              const std::optional<std::string>& Value);
    void Note(const std::string& Text) { FInto.Notes.push_back(FWhere + ": " + Text); }

    // A file as the system knows it, whatever path names it.
    using TFileId = std::pair<dev_t, ino_t>;

    TOptionFileRead& FInto;
    TClientSettings& FSettings = FInto.Settings;
    bool FInGroup = false;
    // The files being read, each included by the one before: as many as
    // the include depth and one.
    std::vector<TFileId> FChain;
    int FFilesRead = 0;
    std::string FWhere; // the file and line being read, for notes
    std::optional<bool> FSsl;
    std::optional<bool> FVerify;
};

void TReader::File(const fs::path& Path, bool Named)
{
    FWhere = "option file " + Path.string();
    TRegularFile In(Path.string());
    if (In.Outcome() == TRegularFile::rfMissing) {
        if (Named)
            Note("not found; skipped");
        return;
    }
    if (In.Outcome() == TRegularFile::rfRefused)
        return Note(In.Why() + "; skipped");
    // The server's client ignores a file anyone may write, in these words.
    if (In.Status().st_mode & S_IWOTH) {
        FInto.Notes.push_back("Warning: World-writable config file '" + Path.string() + "' is ignored");
        return;
    }
    const TFileId Id{In.Status().st_dev, In.Status().st_ino};
    if (std::find(FChain.begin(), FChain.end(), Id) != FChain.end())
        return Note("includes itself (through the files that include it); skipped");
    if (FFilesRead >= kMostFiles) {
        if (FFilesRead++ == kMostFiles)
            Note("more than " + std::to_string(kMostFiles) + " option files in all; it and the rest are not read");
        return;
    }
    ++FFilesRead;
    std::string Text;
    if (!In.ReadAll(Text))
        return Note(In.Why() + "; skipped");
    FChain.push_back(Id);
    Lines(Text, Path);
    FChain.pop_back();
}

void TReader::Lines(std::string_view Text, const fs::path& Path)
{
    // Each file starts outside any group, as the client reads it.
    FInGroup = false;
    for (int Number = 1; !Text.empty(); ++Number) {
        const std::size_t End = std::min(Text.find('\n'), Text.size());
        FWhere = "option file " + Path.string() + " line " + std::to_string(Number);
        Line(Text.substr(0, End), Path);
        Text.remove_prefix(std::min(End + 1, Text.size()));
    }
}

void TReader::Folder(const fs::path& Path)
{
    std::error_code Error;
    std::vector<fs::path> Files;
    for (fs::directory_iterator It(Path, Error), End; !Error && It != End; It.increment(Error))
        if (It->path().extension() == ".cnf")
            Files.push_back(It->path());
    if (Error)
        return Note("the folder " + Path.string() + " cannot be read (" + Error.message() + "); skipped");
    std::sort(Files.begin(), Files.end());
    for (const fs::path& File : Files)
        this->File(File, true);
}

void TReader::Line(std::string_view Text, const fs::path& Path)
{
    const std::string_view Line = Trimmed(Text);
    if (Line.empty() || Line.front() == '#' || Line.front() == ';')
        return;
    if (Line.front() == '!')
        return Directive(Line, Path);
    if (Line.front() == '[') {
        const std::size_t End = Line.find(']');
        FInGroup = End != std::string_view::npos && IsClientGroup(Trimmed(Line.substr(1, End - 1)));
        if (End == std::string_view::npos)
            Note("a group without its closing ]; what follows is ignored up to the next group");
        return;
    }
    if (!FInGroup)
        return;
    const std::string_view Setting = Trimmed(WithoutComment(Line));
    const std::size_t Equals = Setting.find('=');
    const std::string Key = KeyOf(Trimmed(Setting.substr(0, Equals)));
    if (Equals == std::string_view::npos)
        return this->Setting(Key, std::nullopt);
    this->Setting(Key, ValueOf(Trimmed(Setting.substr(Equals + 1))));
}

void TReader::Directive(std::string_view Line, const fs::path& Path)
{
    const std::string_view Words = Trimmed(WithoutComment(Line));
    const std::size_t Blank = Words.find_first_of(kBlanks);
    const std::string_view Name = Words.substr(0, Blank);
    const std::string_view Target = Blank == std::string_view::npos ? std::string_view() : Trimmed(Words.substr(Blank));
    if (Name != "!include" && Name != "!includedir")
        return Note("unknown directive " + std::string(Name) + "; ignored");
    if (Target.empty())
        return Note(std::string(Name) + " names nothing; ignored");
    if (FChain.size() > kDeepestInclude)
        return Note(std::string(Name) + " nested more than " + std::to_string(kDeepestInclude) + " deep; ignored");
    const std::string Where = FWhere;
    // A relative name is taken from the folder of the file that names it.
    const fs::path Included = Path.parent_path() / fs::path(Target);
    const bool WasInGroup = FInGroup;
    if (Name == "!include")
        File(Included, true);
    else
        Folder(Included);
    FWhere = Where;
    FInGroup = WasInGroup;
}

// The ssl and ssl-verify-server-cert flags, also with a skip-, disable- or
// enable- prefix; false for any other key.
bool TReader::Flag(const std::string& Key, const std::optional<std::string>& Value)
{
    std::string Name = Key;
    std::optional<bool> On = FlagOf(Value);
    for (const std::string_view Prefix : {"skip-", "disable-", "enable-"}) {
        if (Name.starts_with(Prefix)) {
            Name.erase(0, Prefix.size());
            On = Prefix == "enable-";
            break;
        }
    }
    std::optional<bool>* Target = Name == "ssl" ? &FSsl : Name == "ssl-verify-server-cert" ? &FVerify : nullptr;
    if (!Target)
        return false;
    if (On)
        *Target = On;
    else
        Note(Key + "=" + Value.value_or("") + " ignored: a flag is 0, 1, on, off, true or false");
    return true;
}

// A login setting's value, read as its field reads it.
template <class T>
void TReader::Take(const TLoginField& Field, const TLoginSlots<T>& Slots, const std::string& Key,
                   const std::optional<std::string>& Value)
{
    if (!Value) {
        // A password key alone makes the client ask for it: so does the dialog.
        if constexpr (std::is_same_v<T, String>) {
            if (!Field.Secret())
                Note(Key + " without a value ignored");
        } else {
            Note(Key + "= ignored: it needs a value");
        }
        return;
    }
    T Taken{};
    std::string Why;
    if (Slots.Parse && !Slots.Parse(*Value, Taken, Why))
        return Note(Key + "=" + *Value + " ignored: " + Why);
    if constexpr (std::is_same_v<T, String>)
        if (!Slots.Parse)
            Taken = *Value;
    FSettings.*Slots.Client = std::move(Taken);
}

void TReader::Setting(const std::string& Key, const std::optional<std::string>& Value)
{
    if (Flag(Key, Value))
        return;
    for (const TLoginField& Field : kLoginFields)
        if (!Field.OptionKey.empty() && Key == Field.OptionKey)
            return std::visit([&](const auto& Slots) { Take(Field, Slots, Key, Value); }, Field.Slots);
    // Any other key is one the program has no use for.
}

// ssl-mode, where one is given, decides; else the flags do.
void TReader::Finish()
{
    if (FSettings.Encryption)
        return;
    if (FSsl == false)
        FSettings.Encryption = meOff;
    else if (FVerify == true)
        FSettings.Encryption = meVerifyServer;
    else if (FSsl == true)
        FSettings.Encryption = meRequired;
}

} // namespace

std::vector<std::string> DefaultOptionFiles()
{
    std::vector<std::string> Files = {"/etc/mysql/my.cnf"};
    const char* Home = std::getenv("HOME");
    if (Home && *Home)
        Files.push_back((fs::path(Home) / ".my.cnf").string());
    return Files;
}

TOptionFileRead ReadOptionFiles(const std::vector<std::string>& Files)
{
    TOptionFileRead Read;
    TReader Reader(Read);
    for (const std::string& File : Files)
        Reader.File(File, false);
    Reader.Finish();
    return Read;
}

const TOptionFileRead& TOptionFilesOnce::Read(const std::vector<std::string>& Files)
{
    if (!FRead || Files != FFiles) {
        FRead = ReadOptionFiles(Files);
        FFiles = Files;
    }
    return *FRead;
}
