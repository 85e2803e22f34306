/*
 * Implements the shared pieces that the binding's tests stand on. Loads pass through
 * RecordingLoader, which notes them in the global LoaderCalls, while SlotValues reads the
 * binding's slots directly, and UnboundNames and ExpectSlotsFrom match those slots by index with
 * EntryPointNames. That match holds only while the name list and EntryPoints.inc keep the same
 * order. SetUp and TearDown put an unload and a change of loader around each test.
 */
#include "BindingTest.h"

#include <cerrno>
#include <cstdlib>

TLoaderCalls LoaderCalls;

// Each function notes its argument before forwarding the call, so a load that the platform refuses
// is recorded too.
const TLibraryLoader RecordingLoader{
    [](const std::string& Path) {
        LoaderCalls.Loaded.push_back(Path);
        return LoadLibrary(Path);
    },
    [](HMODULE Module, const char* Name) {
        LoaderCalls.LookedUp.push_back(Name);
        return GetProcAddress(Module, Name);
    },
    [](HMODULE Module) {
        LoaderCalls.Freed.push_back(Module);
        FreeLibrary(Module);
    },
    [](const std::string& Path) {
        LoaderCalls.Tested.push_back(Path);
        return FileExists(Path);
    },
};

const std::vector<std::string> EntryPointNames{
    "mysql_num_rows", "mysql_num_fields", "mysql_eof", "mysql_fetch_field_direct",
    "mysql_fetch_fields", "mysql_row_tell", "mysql_field_tell", "mysql_field_count",
    "mysql_affected_rows", "mysql_insert_id", "mysql_errno", "mysql_error", "mysql_info",
    "mysql_thread_id", "mysql_character_set_name", "mysql_init", "mysql_connect",
    "mysql_change_user", "mysql_real_connect", "mysql_close", "mysql_select_db", "mysql_query",
    "mysql_send_query", "mysql_read_query_result", "mysql_real_query", "mysql_create_db",
    "mysql_drop_db", "mysql_shutdown", "mysql_dump_debug_info", "mysql_refresh", "mysql_kill",
    "mysql_ping", "mysql_stat", "mysql_get_server_info", "mysql_get_client_info",
    "mysql_get_host_info", "mysql_get_proto_info", "mysql_list_dbs", "mysql_list_tables",
    "mysql_list_fields", "mysql_list_processes", "mysql_store_result", "mysql_use_result",
    "mysql_options", "mysql_free_result", "mysql_data_seek", "mysql_row_seek",
    "mysql_field_seek", "mysql_fetch_row", "mysql_fetch_lengths", "mysql_fetch_field",
    "mysql_escape_string", "mysql_real_escape_string", "mysql_debug",
    "mysql_odbc_escape_string", "myodbc_remove_escape", "mysql_thread_safe",
};

// Must stay below EntryPointNames, since globals of one source are initialised in order of
// definition. The 57 names and 8 more make 65.
const std::vector<std::string> LookedUpNames = [] {
    std::vector<std::string> Names = EntryPointNames;
    Names.insert(Names.end(), {"mysql_get_ssl_cipher", "mysql_get_socket", "mysql_server_init", "mysql_server_end",
                               "mysql_thread_init", "mysql_thread_end", "mariadb_get_infov",
                               "mysql_real_connect_nonblocking"});
    return Names;
}();

std::vector<void*> SlotValues()
{
    return {
#define CLIENT_ENTRY(Ret, Name, Params) reinterpret_cast<void*>(clientlib::Name),
#include "mysql/EntryPoints.inc"
    };
}

std::vector<std::string> UnboundNames()
{
    std::vector<std::string> Names;
    const std::vector<void*> Slots = SlotValues();
    // A null slot beyond the end of the name list makes at() throw instead of reading out of
    // range.
    for (std::size_t I = 0; I < Slots.size(); ++I)
        if (!Slots[I])
            Names.push_back(EntryPointNames.at(I));
    return Names;
}

void ExpectSlotsFrom(HMODULE Module)
{
    const std::vector<void*> Slots = SlotValues();
    ASSERT_EQ(Slots.size(), EntryPointNames.size());
    // Asks the platform directly, so LoaderCalls stays as it was. A name that Module lacks passes
    // if its slot is null as well.
    for (std::size_t I = 0; I < Slots.size(); ++I)
        EXPECT_EQ(Slots[I], GetProcAddress(Module, EntryPointNames[I].c_str()))
            << EntryPointNames[I];
}

void BindingTest::SetUp()
{
    // The record is cleared last, so a release made by this unload is not counted in the test.
    FreeClientLibrary();
    SetClientLibLoader(RecordingLoader);
    LoaderCalls = {};
}

void BindingTest::TearDown()
{
    FreeClientLibrary();
    SetClientLibLoader(PlatformLibraryLoader);
}

TTempDir::TTempDir()
{
    // mkdtemp replaces the six X in place, so it needs a writable string of its own.
    std::string Template = (std::filesystem::temp_directory_path() / "binding-XXXXXX").string();
    if (!mkdtemp(Template.data()))
        throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
    FPath = Template;
}

TTempDir::~TTempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
}

TWorkingDirectory::TWorkingDirectory(const std::filesystem::path& Dir)
    : FPrevious(std::filesystem::current_path())
{
    std::filesystem::current_path(Dir);
}

TWorkingDirectory::~TWorkingDirectory()
{
    std::error_code Ignored;
    std::filesystem::current_path(FPrevious, Ignored);
}
