# String building, as strings.wrn.
def main():
    s = ""
    for i in range(1, 500001):
        s += str(i % 10)
    n = 0
    for i in range(1, 500001):
        t = "item" + str(i) + ","
        n += len(t)
    print(len(s), n)


main()
