// exit_with CODE [FILE]: writes the arguments that follow the code to FILE, if named, and ends with CODE.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc > 2) {
        if (FILE* out = std::fopen(argv[2], "w")) {
            for (int index = 3; index < argc; ++index)
                std::fprintf(out, "%s%s", index > 3 ? " " : "", argv[index]);
            std::fclose(out);
        }
    }
    return argc > 1 ? std::atoi(argv[1]) : 0;
}
