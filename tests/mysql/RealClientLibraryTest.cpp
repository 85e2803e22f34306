// The installed client library, loaded by its file path and called through
// the slots without a server.
#include "BindingTest.h"

namespace {

using namespace clientlib;

TEST_F(BindingTest, RealClientLibraryBindsEveryCalledEntryPoint)
{
#ifndef REAL_CLIENT_LIBRARY
    GTEST_SKIP() << "no client library was found when the build was configured";
#else
    HMODULE Handle = nullptr;
    EXPECT_EQ(LoadClientLibrary(REAL_CLIENT_LIBRARY, Handle), clsEntryMissing);
    ASSERT_NE(Handle, nullptr);
    for (void* Slot : {reinterpret_cast<void*>(mysql_init), reinterpret_cast<void*>(mysql_options),
                       reinterpret_cast<void*>(mysql_real_connect), reinterpret_cast<void*>(mysql_close),
                       reinterpret_cast<void*>(mysql_query), reinterpret_cast<void*>(mysql_store_result),
                       reinterpret_cast<void*>(mysql_fetch_row), reinterpret_cast<void*>(mysql_free_result)})
        EXPECT_NE(Slot, nullptr);

    MYSQL* Client = mysql_init(nullptr);
    ASSERT_NE(Client, nullptr);
    unsigned Timeout = 2;
    EXPECT_EQ(mysql_options(Client, MYSQL_OPT_CONNECT_TIMEOUT, &Timeout), 0);

    // The family is told by its marker, and takes every option of its list
    // under its number.
    if (std::string(REAL_CLIENT_LIBRARY).find("mariadb") != std::string::npos) {
        EXPECT_EQ(ClientLibFamily, clfMariaDB);
    }
    EXPECT_NE(mysql_get_ssl_cipher, nullptr);
    for (const TClientFamilyInfo& Family : ClientFamilies) {
        if (Family.Family != ClientLibFamily)
            continue;
        for (const TClientOption& Option : Family.Options) {
            const unsigned Number = Option.Kind == TClientOptionKind::Bool ? 0 : 2; // a my_bool reads one byte
            const void* Value = &Number;
            if (Option.Kind == TClientOptionKind::Text)
                Value = "x.pem";
            if (Option.Kind == TClientOptionKind::Callback)
                Value = nullptr; // no function: the library waits as it would by itself
            EXPECT_EQ(mysql_options(Client, static_cast<mysql_option>(Option.Number), Value), 0) << Option.Name;
        }
    }
    EXPECT_EQ(mysql_get_ssl_cipher(Client), nullptr);
    mysql_close(Client);

    // The library keeps global state from its first mysql_init until
    // mysql_server_end; released here so that leak checks stay quiet once
    // it is unloaded.
    using TServerEnd = void (*)();
    if (auto ServerEnd = reinterpret_cast<TServerEnd>(GetProcAddress(Handle, "mysql_server_end")))
        ServerEnd();
#endif
}

}  // namespace
