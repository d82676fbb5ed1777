# Integer-key tables, as integer_keys.wrn.
def main():
    t = {}
    for i in range(200000):
        t[(i % 1000) * 200 + i // 1000] = i
    n = 0
    for i in range(200000):
        if t.get(i) is not None:
            n += 1
    for k in range(0, 200000, 2):
        t.pop(k, None)
    for i in range(200000):
        if i in t:
            n += 1
    print(len(t), n)


main()
