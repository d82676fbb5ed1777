# String-heavy collection, as string_keys.wrn: 100,000 string keys in a
# table, then sorted into key-value pairs.
def main():
    t = {}
    for i in range(1, 100001):
        t["key" + str((i * 7919) % 100003)] = i
    l = [list(p) for p in sorted(t.items())]
    n = 0
    for p in l:
        n += p[1] % 7
    print(len(l), l[0][0], l[-1][0], n)


main()
