#pragma once
// A program that finds no display to open: Qt ends it with abort() from inside the application
// object's constructor. While a NoDisplayGuard lives, that end says so in English on standard
// error ("<program>: no display could be opened ...") and the program ends with status 1.

class NoDisplayGuard {
public:
    explicit NoDisplayGuard(const char* program);
    ~NoDisplayGuard();  // Qt's own message handling again
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;
};
