/*
 * Reads and writes INI-style settings in two ways behind one interface. TIniFile hands each call
 * straight to the platform's profile functions on the named file, growing its buffer until a
 * result fits. TMemIniFile parses the whole file once into sections kept in file order, each
 * holding its key/value pairs in order plus a case-insensitive index. All later reads and writes
 * go to that memory, and the file is rewritten only by UpdateFile. The typed reads and writes and
 * the generic existence checks in TCustomIniFile are built only on ReadString, WriteString and
 * ReadSection, which each subclass supplies.
 */
#include "IniFiles.h"

#include <vector>

// --- TCustomIniFile ---

int TCustomIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) {
    // The empty default makes a missing key reach StrToIntDef as "", which yields Default. A value
    // such as "abc" does the same, while "42" gives 42.
    return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

void TCustomIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
    WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
    // Any nonzero integer reads as true, so "2" is true; a missing or non-numeric value falls back
    // to Default as 1 or 0.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
    WriteString(Section, Ident, Value ? "1" : "0");
}

// In this generic form, a section that exists but holds no keys counts as absent.
bool TCustomIniFile::SectionExists(const std::string& Section) {
    TStringList keys;
    ReadSection(Section, &keys);
    return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const std::string& Section, const std::string& Ident) {
    TStringList keys;
    ReadSection(Section, &keys);
    return keys.IndexOf(Ident) >= 0;
}

// Costs one ReadString per listed key on top of the listing. A name listed twice is read twice and
// gets whatever value ReadString returns for it.
void TCustomIniFile::ReadSectionValuesByKey(const std::string& Section, TStrings* Strings) {
    TStringList keys;
    ReadSection(Section, &keys);
    TStringsUpdateScope update(*Strings);
    Strings->Clear();
    for (int i = 0; i < keys.Count(); ++i)
        Strings->Add(keys[i] + "=" + ReadString(Section, keys[i], ""));
}

// --- TIniFile ---

TIniFile::~TIniFile() { UpdateFile(); }

void TIniFile::WriteError() {
    // The error code is taken first, before the formatting calls below can overwrite it.
    DWORD code = GetLastError();
    throw EIniFileException(Format("Unable to write to %s: %s (system error %lu)", FileName().c_str(),
                                   SysErrorMessage(code).c_str(), static_cast<unsigned long>(code)));
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) {
    std::vector<char> buffer(2048);
    for (;;) {
        DWORD n = GetPrivateProfileStringA(Section.c_str(), Ident.c_str(), Default.c_str(), buffer.data(),
                                           static_cast<DWORD>(buffer.size()), FileName().c_str());
        // A value that filled the buffer may have been cut: ask again with more room.
        if (n + 1 < buffer.size() || buffer.size() >= (1u << 24))
            return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 4);
    }
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
    if (!WritePrivateProfileStringA(Section.c_str(), Ident.c_str(), Value.c_str(), FileName().c_str()))
        WriteError();
}

void TIniFile::ReadNames(const char* Section, TStrings* Strings) {
    std::vector<char> buffer(16384);
    DWORD n;
    for (;;) {
        // A null key returns all key names (or, with a null section, all section names), each
        // ended by a null, with one extra null closing the list.
        n = GetPrivateProfileStringA(Section, nullptr, "", buffer.data(), static_cast<DWORD>(buffer.size()),
                                     FileName().c_str());
        // A cut list makes the platform return size - 2, hence the margin of two.
        if (n + 2 < buffer.size() || buffer.size() >= (1u << 24))
            break;
        buffer.resize(buffer.size() * 4);
    }
    TStringsUpdateScope update(*Strings);
    Strings->Clear();
    // Walks the packed names one null-terminated string at a time, stopping at the closing empty
    // string or at n.
    for (DWORD p = 0; p < n && buffer[p];) {
        std::string name(buffer.data() + p);
        Strings->Add(name);
        p += static_cast<DWORD>(name.size()) + 1;
    }
}

void TIniFile::ReadSection(const std::string& Section, TStrings* Strings) { ReadNames(Section.c_str(), Strings); }

void TIniFile::ReadSections(TStrings* Strings) { ReadNames(nullptr, Strings); }

void TIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings) {
    ReadSectionValuesByKey(Section, Strings);
}

void TIniFile::EraseSection(const std::string& Section) {
    // A null key asks the platform to delete the whole section.
    if (!WritePrivateProfileStringA(Section.c_str(), nullptr, nullptr, FileName().c_str()))
        WriteError();
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
    // A null value asks the platform to delete just this key.
    if (!WritePrivateProfileStringA(Section.c_str(), Ident.c_str(), nullptr, FileName().c_str()))
        WriteError();
}

void TIniFile::UpdateFile() {
    // Flushing the profile cache always reports FALSE; each write has already reported its own failure.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, FileName().c_str());
}

// --- TMemIniFile ---

struct TMemIniFile::TSection {
    // The name is kept as it was first spelled; lookups ignore case.
    std::string Name;
    // Keys keep file order and any duplicates, so GetStrings writes them back as read.
    std::vector<std::pair<std::string, std::string>> Keys;
    // emplace never overwrites, so a repeated key leaves the first position indexed.
    std::unordered_map<std::string, size_t> Index;  // upper-cased key -> its first position in Keys

    // Case-insensitive; with duplicates it always finds the first occurrence.
    const std::pair<std::string, std::string>* Find(const std::string& Ident) const {
        auto it = Index.find(UpperCase(Ident));
        return it == Index.end() ? nullptr : &Keys[it->second];
    }
    // Needed after any erase from Keys, which shifts the positions that Index stores.
    void Reindex() {
        Index.clear();
        for (size_t i = 0; i < Keys.size(); ++i)
            Index.emplace(UpperCase(Keys[i].first), i);
    }
};

TMemIniFile::TMemIniFile(const std::string& FileName) : TCustomIniFile(FileName) {
    // Without a name or an existing file, the object starts empty; writes still work in memory.
    if (FileName.empty() || !FileExists(FileName))
        return;
    TStringList lines;
    lines.LoadFromFile(FileName);
    SetStrings(&lines);
}

TMemIniFile::~TMemIniFile() = default;

TMemIniFile::TSection* TMemIniFile::Find(const std::string& Section) const {
    // FIndex maps each upper-cased section name to its position in FSections.
    auto it = FIndex.find(UpperCase(Section));
    return it == FIndex.end() ? nullptr : FSections[it->second].get();
}

TMemIniFile::TSection& TMemIniFile::Add(const std::string& Section) {
    // An existing section is returned under its first spelling, so "main" and "MAIN" share one
    // section.
    if (TSection* s = Find(Section))
        return *s;
    // FSections.size() before the push is the new section's position.
    FIndex.emplace(UpperCase(Section), FSections.size());
    // Held through unique_ptr, so section pointers such as SetStrings' current stay valid while
    // the vector grows.
    FSections.push_back(std::make_unique<TSection>());
    FSections.back()->Name = Section;
    return *FSections.back();
}

void TMemIniFile::Clear() {
    FSections.clear();
    FIndex.clear();
}

void TMemIniFile::SetStrings(TStrings* List) {
    Clear();
    TSection* current = nullptr;
    for (int i = 0; i < List->Count(); ++i) {
        // Lines are trimmed first, so indented headers and comments are recognised.
        std::string line = Trim(List->Strings(i));
        if (line.empty() || line[0] == ';')
            continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // "[Main]" gives "Main", with the inner text kept untrimmed. A repeated header joins
            // the existing section through Add.
            current = &Add(line.substr(1, line.size() - 2));
            continue;
        }
        size_t eq = line.find('=');
        // Lines before the first section and lines that are no "key=value" belong to nothing.
        if (!current || eq == std::string::npos)
            continue;
        std::string key = Trim(line.substr(0, eq));
        // Both sides are trimmed: "a = b c " stores key "a" with value "b c". Only the first '='
        // splits, so values may contain '='.
        current->Keys.emplace_back(key, Trim(line.substr(eq + 1)));
        current->Index.emplace(UpperCase(key), current->Keys.size() - 1);
    }
}

// Comments and stray lines from the loaded file are not kept; sections are separated by a single
// blank line.
void TMemIniFile::GetStrings(TStrings* List) {
    TStringsUpdateScope update(*List);
    List->Clear();
    for (size_t i = 0; i < FSections.size(); ++i) {
        if (i > 0)
            List->Add("");
        List->Add("[" + FSections[i]->Name + "]");
        for (const auto& [key, value] : FSections[i]->Keys)
            List->Add(key + "=" + value);
    }
}

void TMemIniFile::ForEachValue(
    const std::function<void(const std::string&, const std::string&, const std::string&)>& Do) const {
    for (const auto& s : FSections) {
        // Distinct keys (the rule) each hold their own value; only a section with a repeated key needs the look-up.
        bool distinct = s->Index.size() == s->Keys.size();
        for (const auto& [key, value] : s->Keys)
            Do(s->Name, key, distinct ? value : s->Find(key)->second);
    }
}

std::string TMemIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) {
    const TSection* s = Find(Section);
    const auto* entry = s ? s->Find(Ident) : nullptr;
    // Default is returned when either the section or the key is missing.
    return entry ? entry->second : Default;
}

void TMemIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
    TSection& s = Add(Section);
    auto it = s.Index.find(UpperCase(Ident));
    // Only the first of duplicate keys is updated; the original key spelling stays.
    if (it != s.Index.end()) {
        s.Keys[it->second].second = Value;
        return;
    }
    // A new key goes to the end of its section, and a new section to the end of the file.
    s.Keys.emplace_back(Ident, Value);
    s.Index.emplace(UpperCase(Ident), s.Keys.size() - 1);
}

// Lists keys in file order, duplicates included.
void TMemIniFile::ReadSection(const std::string& Section, TStrings* Strings) {
    TStringsUpdateScope update(*Strings);
    Strings->Clear();
    if (const TSection* s = Find(Section))
        for (const auto& entry : s->Keys)
            Strings->Add(entry.first);
}

void TMemIniFile::ReadSections(TStrings* Strings) {
    TStringsUpdateScope update(*Strings);
    Strings->Clear();
    for (const auto& s : FSections)
        Strings->Add(s->Name);
}

void TMemIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings) {
    TStringsUpdateScope update(*Strings);
    Strings->Clear();
    if (const TSection* s = Find(Section))
        for (const auto& [key, value] : s->Keys)
            Strings->Add(key + "=" + value);
}

void TMemIniFile::EraseSection(const std::string& Section) {
    auto it = FIndex.find(UpperCase(Section));
    if (it == FIndex.end())
        return;
    // Erasing shifts every later section, so the whole name index is rebuilt.
    FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(it->second));
    FIndex.clear();
    for (size_t i = 0; i < FSections.size(); ++i)
        FIndex.emplace(UpperCase(FSections[i]->Name), i);
}

void TMemIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
    TSection* s = Find(Section);
    if (!s)
        return;
    std::string upper = UpperCase(Ident);
    // Removes every occurrence of the key, in any case, then rebuilds the positions.
    std::erase_if(s->Keys, [&](const auto& entry) { return UpperCase(entry.first) == upper; });
    s->Reindex();
}

void TMemIniFile::UpdateFile() {
    // An object made without a file name never saves.
    if (FileName().empty())
        return;
    TStringList lines;
    GetStrings(&lines);
    // The whole file is rewritten from memory on every call.
    lines.SaveToFile(FileName());
}

bool TMemIniFile::SectionExists(const std::string& Section) { return Find(Section) != nullptr; }

bool TMemIniFile::ValueExists(const std::string& Section, const std::string& Ident) {
    const TSection* s = Find(Section);
    return s && s->Find(Ident);
}
