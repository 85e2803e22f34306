// The prompt that ssh runs as SSH_ASKPASS for a tunnel (AskPass.h).
#include "app/login/AskPass.h"

int main(int Argc, char** Argv)
{
    return RunAskPass(Argc, Argv);
}
