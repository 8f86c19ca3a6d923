// The prompt without line editing: the build for systems without libedit.
#include "tools/remote/prompt_input.h"

#include "tools/client/script.h"

void promptOpen(PromptInput* input, FILE* in, FILE* err, const std::vector<std::string>& names)
{
    input->in = in;
    input->err = err;
    input->names = names;
}

bool promptRead(PromptInput* input, const std::string& prompt, std::string* line)
{
    input->prompt = prompt;
    std::fprintf(input->err, "%s", prompt.c_str());
    std::fflush(input->err);
    return readLine(input->in, line);
}

void promptClose(PromptInput* input)
{
    input->in = nullptr;
}
