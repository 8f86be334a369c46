package docinfo;

import java.io.BufferedReader;
import java.io.File;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

import org.verapdf.gf.foundry.VeraGreenfieldFoundryProvider;
import org.verapdf.pdfa.Foundries;
import org.verapdf.pdfa.PDFAParser;
import org.verapdf.pdfa.PDFAValidator;
import org.verapdf.pdfa.flavours.PDFAFlavour;
import org.verapdf.pdfa.results.TestAssertion;
import org.verapdf.pdfa.results.ValidationResult;

/**
 * Validates PDF files with veraPDF. Reads lines "flavour TAB path" (flavour as veraPDF names
 * it: 1b, 2b, 3b, 4, ua1, ua2 ...) from standard input and writes one line for each, in order:
 * "ok", or the failed rules as "clause-test" separated by spaces, then TAB and the first failed
 * check's message of each rule; "error" and the reason when the file cannot be validated.
 */
public final class Validate {
  public static void main(String[] args) throws Exception {
    VeraGreenfieldFoundryProvider.initialise();
    BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
    for (String line = in.readLine(); line != null; line = in.readLine()) {
      if (line.isEmpty()) continue;
      String[] parts = line.split("\t", 2);
      System.out.println(validate(PDFAFlavour.fromString(parts[0]), new File(parts[1])));
      System.out.flush();
    }
  }

  private static String validate(PDFAFlavour flavour, File file) {
    try (PDFAParser parser = Foundries.defaultInstance().createParser(file, flavour)) {
      PDFAValidator validator = Foundries.defaultInstance().createValidator(flavour, true);
      ValidationResult result = validator.validate(parser);
      if (result.isCompliant()) return "ok";
      Map<String, String> failed = new TreeMap<>();
      for (TestAssertion assertion : result.getTestAssertions()) {
        if (assertion.getStatus() != TestAssertion.Status.FAILED) continue;
        String rule = assertion.getRuleId().getClause() + "-" + assertion.getRuleId().getTestNumber();
        failed.putIfAbsent(rule, assertion.getMessage().replaceAll("\\s+", " "));
      }
      List<String> messages = new ArrayList<>();
      for (Map.Entry<String, String> entry : failed.entrySet()) {
        messages.add(entry.getKey() + ": " + entry.getValue());
      }
      return String.join(" ", failed.keySet()) + "\t" + String.join(" | ", messages);
    } catch (Exception e) {
      return "error\t" + e.toString().replaceAll("\\s+", " ");
    }
  }
}
