# List push and get, as lists.wrn.
def main():
    l = []
    for i in range(1, 1000001):
        l.append(i % 100)
    total = 0
    for i in range(len(l)):
        total += l[i]
    for v in l:
        total -= v
    print(len(l), total)


main()
