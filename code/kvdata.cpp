#include "code/kvdata.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace tessary {

namespace fs = std::filesystem;
using platform::Status;
using platform::Value;

namespace {

constexpr const char* kJsonFileName = "userSettings.json";
constexpr const char* kBoxName = "userSettings";
// What the file holds while the table is missing, and what loads as an empty table.
constexpr const char* kNullText = "null";

// Room reserved per key when a save is encoded: a key name and a small number.
constexpr std::size_t kEncodeBytesPerKey = 32;

// A whole number that an int64 holds exactly is written without a decimal point ("10", not
// "10.0"); anything else keeps the writer's shortest round-trip form.
void appendNumber(std::string& out, double number) {
    constexpr double kInt64Bound = 9223372036854775808.0;  // 2^63
    if (std::isfinite(number) && number == std::floor(number) && number >= -kInt64Bound &&
        number < kInt64Bound) {
        // Written straight into the text (saves are frequent), as the library writes it.
        char digits[24];
        const auto written =
            std::to_chars(std::begin(digits), std::end(digits), static_cast<std::int64_t>(number));
        out.append(digits, written.ptr);
        return;
    }
    out += nlohmann::json(number).dump();
}

// The windows back-end: the whole table in "userSettings.json", read once when opened and
// written whole by `save` through an atomic replace, so the file on disk is always a whole save.
class JsonFileStore final : public platform::BoxStore {
  public:
    JsonFileStore(fs::path file, platform::FileSystem& files, platform::Trace& trace)
        : file_(std::move(file)), files_(files), trace_(trace) {
        load();
    }

    void setIfNew(const std::string& key, const Value& value) override {
        if (missing_) return;
        if (table_.find(key) == table_.end()) put(key, value);
    }

    Value get(const std::string& key) const override {
        if (missing_) return Value(0);
        const auto it = table_.find(key);
        if (it == table_.end()) return Value();
        // Strings "true" and "false" read as the booleans they name.
        if (it->second.isString()) {
            if (it->second.string() == "true") return Value(true);
            if (it->second.string() == "false") return Value(false);
        }
        return it->second;
    }

    void set(const std::string& key, const Value& value) override {
        if (missing_) return;
        put(key, value);
    }

    void increment(const std::string& key, double amount) override {
        if (missing_) return;
        const auto it = table_.find(key);
        const double stored = it == table_.end() ? 0 : it->second.number();
        table_[key] = Value(stored + amount);
    }

    Status save() override {
        if (refusal_) return Status::error(*refusal_);
        return files_.writeFileAtomically(file_, missing_ ? std::string(kNullText) : encode());
    }

  private:
    // An absent value removes the key, so that the file never holds a member for it.
    void put(const std::string& key, const Value& value) {
        if (value.isAbsent())
            table_.erase(key);
        else
            table_[key] = value;
    }

    void load() {
        // Opened once, by the directory's lock holder: a temporary file beside the save is
        // from a game that died while saving, and the save itself is whole.
        files_.removeTemporaries(file_);
        const platform::Result<std::string> content =
            files_.readFile(file_, platform::kMaxSaveBytes);
        if (!content) {
            // Nothing to read: a first run. A file that is there but cannot be read (no
            // permission, a failing disk, a folder in its place) is left as it is and never
            // saved over: its progress comes back once it can be read again. The run plays from
            // an empty table, in memory only.
            if (content.error().code() != platform::StatusCode::NotFound) {
                refusal_ = std::string(kJsonFileName) + ": cannot be read (" +
                           content.error().message() +
                           "); it is left as it is and nothing is saved this run";
                trace_.log(*refusal_);
            }
            return;
        }
        if (*content == kNullText) return;
        const nlohmann::json doc = nlohmann::json::parse(*content, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            // Undecodable, null with blanks around it, or JSON this game never writes: keep the
            // bytes aside and run without a table.
            missing_ = true;
            setAside(content->empty()     ? "empty"
                     : doc.is_discarded() ? "not valid JSON"
                     : doc.is_null()
                         ? "holds null"
                         : std::string("holds a JSON ") + doc.type_name() + ", not an object");
            return;
        }
        for (const auto& [key, member] : doc.items()) {
            if (member.is_boolean())
                table_[key] = Value(member.get<bool>());
            else if (member.is_number())
                table_[key] = Value(member.get<double>());
            else if (member.is_string())
                table_[key] = Value(member.get<std::string>());
            else
                trace_.log(std::string(kJsonFileName) + ": key '" + key + "' holds a JSON " +
                           member.type_name() + "; it is ignored");
        }
    }

    // Moves the file to "<file>.damaged"; when that fails no save may replace it this run.
    void setAside(const std::string& problem) {
        const std::optional<fs::path> aside = files_.moveAside(file_);
        if (aside) {
            trace_.log(std::string(kJsonFileName) + ": " + problem + "; kept as " +
                       aside->filename().string() +
                       (missing_ ? "; the stored values are missing for this run"
                                 : "; starting from an empty table"));
            return;
        }
        refusal_ = std::string(kJsonFileName) + ": " + problem +
                   " and could not be moved aside; it is not overwritten";
        trace_.log(*refusal_);
    }

    // The table as one JSON object, keys in order, without spaces: what nlohmann's dump of the
    // same object gives, written straight into one string (saves are frequent).
    std::string encode() const {
        std::string out;
        out.reserve(kEncodeBytesPerKey * table_.size() + 2);
        out += '{';
        for (const auto& [key, value] : table_) {
            if (value.isAbsent()) continue;
            if (out.size() > 1) out += ',';
            appendString(out, key);
            out += ':';
            if (value.isBool())
                out += value.boolean() ? "true" : "false";
            else if (value.isNumber())
                appendNumber(out, value.number());
            else
                appendString(out, value.string());
        }
        out += '}';
        return out;
    }

    // A JSON string. Plain printable ASCII is copied as it is; anything else goes through the
    // library, where invalid UTF-8 becomes U+FFFD instead of failing the save.
    static void appendString(std::string& out, const std::string& text) {
        const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
            return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
        });
        if (plain) {
            out += '"';
            out += text;
            out += '"';
            return;
        }
        out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

    fs::path file_;
    platform::FileSystem& files_;
    platform::Trace& trace_;
    std::map<std::string, Value> table_;
    // The file did not decode: `get` answers 0, changes are ignored, `save` writes "null".
    bool missing_ = false;
    // Why saves are refused for the run (a damaged file that could not be moved aside).
    std::optional<std::string> refusal_;
};

}  // namespace

std::unique_ptr<platform::BoxStore> openJsonFileStore(const fs::path& documents,
                                                      platform::FileSystem& files,
                                                      platform::Trace& trace) {
    return std::make_unique<JsonFileStore>(documents / kJsonFileName, files, trace);
}

KvData::KvData(platform::Target target, const fs::path& documents, platform::FileSystem& files,
               platform::BoxStores& boxes, platform::Trace& trace)
    : backend_(platform::storeKind(target) == platform::StoreKind::File ? "file" : "box"),
      trace_(trace) {
    if (const Status made = platform::ensureDirectory(documents); !made) trace_.log(made.message());
    if (backend_ == "file")
        store_ = openJsonFileStore(documents, files, trace);
    else
        store_ = boxes.open(documents, kBoxName, files, trace);
}

KvData::KvData(std::unique_ptr<platform::BoxStore> store, std::string backend,
               platform::Trace& trace)
    : store_(store ? std::move(store) : std::make_unique<platform::MemoryBoxStore>()),
      backend_(std::move(backend)),
      trace_(trace) {}

void KvData::setIfNew(const std::string& key, const Value& value) {
    store_->setIfNew(key, value);
}

Value KvData::get(const std::string& key) const {
    return store_->get(key);
}

void KvData::set(const std::string& key, const Value& value) {
    store_->set(key, value);
}

void KvData::increment(const std::string& key, double amount) {
    store_->increment(key, amount);
}

Status KvData::save() {
    trace_.write("save", {{"backend", backend_}});
    Status saved = store_->save();
    if (!saved) trace_.log("save failed (" + backend_ + "): " + saved.message());
    return saved;
}

}  // namespace tessary
