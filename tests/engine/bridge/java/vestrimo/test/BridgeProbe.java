package vestrimo.test;

/** Static methods for the bridge tests to call; the getters tell what arrived. Threads may call at once. */
public final class BridgeProbe {
    private static int pings;
    private static String lastInt = "";
    private static String lastBox = "";
    private static String lastString;
    private static String value;

    private BridgeProbe() {}

    public static synchronized void reset() {
        pings = 0;
        lastInt = "";
        lastBox = "";
        lastString = null;
        value = null;
    }

    public static synchronized void ping() {
        pings++;
    }

    public static synchronized void takeInt(int v) {
        lastInt = Integer.toString(v);
    }

    public static synchronized void takeBox(int x, int y, int width, int height) {
        lastBox = x + " " + y + " " + width + " " + height;
    }

    public static synchronized void takeString(String s) {
        lastString = s;
    }

    public static synchronized void setValue(String s) {
        value = s;
    }

    public static synchronized String getValue() {
        return value;
    }

    public static String nothing() {
        return null;
    }

    public static void fail() {
        throw new IllegalStateException("probe failure");
    }

    public static String failString() {
        throw new IllegalStateException("probe failure");
    }

    public static String echo(int v) {
        return "echo " + v;
    }

    public static synchronized String pingCount() {
        return Integer.toString(pings);
    }

    public static synchronized String lastInt() {
        return lastInt;
    }

    public static synchronized String lastBox() {
        return lastBox;
    }

    public static synchronized String lastString() {
        return lastString;
    }

    /** The UTF-16 code units of the last string, in hex, space separated; "null" when none came. */
    public static synchronized String lastStringUnits() {
        if (lastString == null) return "null";
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < lastString.length(); i++) {
            if (i > 0) out.append(' ');
            out.append(String.format("%04x", (int) lastString.charAt(i)));
        }
        return out.toString();
    }

    /** How many live Java threads carry this name. */
    public static String threadsNamed(String name) {
        int count = 0;
        for (Thread t : Thread.getAllStackTraces().keySet()) {
            if (t.getName().equals(name)) count++;
        }
        return Integer.toString(count);
    }

    /** Not static: a static lookup must not find it. */
    public void instanceOnly() {}
}
